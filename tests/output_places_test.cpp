// Where outputs go, run as a user would, in a fresh folder: devices and
// FIFOs written into, links followed, the replaced file's mode kept, files
// the user may not write refused, the input never overwritten, two inputs of
// one run never writing one file, the --bff pair all or nothing, paths near
// the system's limit, and standard output on a full disk.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "fixtures.h"
#include "io/output_file.h"
#include "run_program.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#else
#include <windows.h>
#endif

namespace {

using Args = std::vector<std::string>;
namespace fs = std::filesystem;

void write_picture(const fs::path& path) {
    test::write_file(path, test::bmp_file(3, 2, 24).bytes());
}

// A picture and its image table, pic.bmp and pic.bas.
void write_picture_and_table(const fs::path& folder) {
    write_picture(folder / "pic.bmp");
    ASSERT_EQ(test::run_basconst({"-b", "pic"}, folder).status, 0);
}

// --- Devices, FIFOs and standard output --------------------------------------------

#ifndef _WIN32

// What `arguments` write into `name` in a folder of their own, where
// `arrange` puts the inputs.
std::string written_normally(const Args& arguments, const std::function<void(const fs::path&)>& arrange,
                             const std::string& name) {
    test::TempDir elsewhere;
    arrange(elsewhere.path);
    const test::RunResult result = test::run_basconst(arguments, elsewhere.path);
    EXPECT_EQ(result.status, 0) << result.errors;
    return test::read_file(elsewhere / name);
}

// A character device of the test's own, the same as /dev/`name`: made in the
// test's folder when the system lets root make one there (replacing it by
// mistake would then harm nothing), else the system's own when the tests do
// not run as root (who alone could replace it). Empty when neither may be used.
fs::path device_like(const fs::path& folder, const char* name, unsigned minor) {
    const fs::path own = folder / name;
    if (mknod(own.c_str(), S_IFCHR | 0666, makedev(1, minor)) == 0) {
        const int opened = open(own.c_str(), O_WRONLY);  // a folder mounted nodev refuses
        if (opened >= 0) {
            close(opened);
            return own;
        }
        fs::remove(own);
    }
    if (geteuid() != 0) return fs::path("/dev") / name;
    return {};
}

TEST(OutputDevices, AreWrittenIntoAndTheirWriteErrorsReported) {
    test::TempDir dir;
    const fs::path null = device_like(dir.path, "null", 3);
    const fs::path full = device_like(dir.path, "full", 7);
    if (null.empty() || full.empty()) GTEST_SKIP() << "no device node can be made here, and root may not use /dev's";
    write_picture(dir / "pic.bmp");
    fs::create_symlink(null, dir / "to_null.bas");
    fs::create_symlink(full, dir / "pic.bas");
    const Args before = test::folder_entries(dir.path);

    // /dev/null: a dry run.
    test::RunResult result = test::run_basconst({"--image", "pic.bmp", "-o", null.string()}, dir.path);
    EXPECT_EQ(result.status, 0) << result.errors;
    EXPECT_TRUE(result.errors.ends_with("wrote " + null.string() + " (constant null$, a plain constant)\n"));
    result = test::run_basconst({"--image", "pic.bmp", "-o", "to_null.bas"}, dir.path);
    EXPECT_EQ(result.status, 0) << result.errors;
    // /dev/full: the full disk is reported, by both command lines.
    result = test::run_basconst({"--image", "pic.bmp", "-o", full.string()}, dir.path);
    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(result.errors.ends_with("basconst: pic.bmp: cannot write " + full.string() + "\n")) << result.errors;
    result = test::run_basconst({"-b", "pic"}, dir.path);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.output, "\nCant write file pic.bas");
    // A BFF file beside a device would be a file in the device's folder.
    test::write_file(dir / "font.bff", test::two_cell_font().file());
    result = test::run_basconst({"--font", "font.bff", "--bff", "-o", null.string()}, dir.path);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.errors, "basconst: font.bff: --bff writes the BFF font beside the table, and " + null.string() +
                                 " is a device; name a file with --output\n");
    fs::remove(dir / "font.bff");

    EXPECT_TRUE(fs::is_character_file(fs::symlink_status(null)));
    EXPECT_TRUE(fs::is_character_file(fs::symlink_status(full)));
    EXPECT_TRUE(fs::is_symlink(dir / "to_null.bas"));
    EXPECT_TRUE(fs::is_symlink(dir / "pic.bas"));
    EXPECT_EQ(test::folder_entries(dir.path), before);
}

// A FIFO gets the PNG as a file would, and stays a FIFO.
TEST(OutputDevices, AFifoIsWrittenInto) {
    test::TempDir dir;
    write_picture_and_table(dir.path);
    const std::string png = written_normally({"--preview", "pic.bas"}, write_picture_and_table, "pic.png");
    ASSERT_EQ(mkfifo((dir / "out.png").c_str(), 0644), 0);
    // Opened for reading first, so that the program's opening for writing
    // finds a reader; the preview is far smaller than the pipe's buffer.
    const int reader = open((dir / "out.png").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    const test::RunResult result = test::run_basconst({"--preview", "pic.bas", "-o", "out.png"}, dir.path);
    EXPECT_EQ(result.status, 0) << result.errors;
    std::string received;
    std::array<char, 4096> block;
    for (ssize_t got; (got = read(reader, block.data(), block.size())) > 0;) {
        received.append(block.data(), static_cast<std::size_t>(got));
    }
    close(reader);
    EXPECT_EQ(received, png);
    EXPECT_TRUE(fs::is_fifo(fs::symlink_status(dir / "out.png")));
}

// The names of standard output lead to it: `--output /dev/stdout > x.png`
// fills x.png.
TEST(OutputDevices, StandardOutputByItsNames) {
    test::TempDir dir;
    write_picture_and_table(dir.path);
    const std::string png = written_normally({"--preview", "pic.bas"}, write_picture_and_table, "pic.png");
    for (const char* name : {"/dev/stdout", "/dev/fd/1", "/proc/self/fd/1"}) {
        if (!fs::exists(name)) continue;
        const bool was_link = fs::is_symlink(name);
        const test::RunResult result = test::run_basconst({"--preview", "pic.bas", "-o", name}, dir.path);
        EXPECT_EQ(result.status, 0) << name << ": " << result.errors;
        EXPECT_EQ(result.output, png) << name;
        EXPECT_EQ(fs::is_symlink(name), was_link) << name;
    }
}

#endif

// --help and --version check their writes, as GNU tools do.
TEST(StandardOutput, AFullDiskFailsHelpAndVersion) {
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
    test::TempDir dir;
    test::RunOptions full;
    full.standard_output = "/dev/full";
    for (const char* option : {"--help", "--version"}) {
        const test::RunResult result = test::run_basconst({option}, dir.path, full);
        EXPECT_EQ(result.status, 1) << option;
        EXPECT_EQ(result.errors, "basconst: cannot write to standard output\n") << option;
    }
}

// --- Links, modes and permissions -------------------------------------------------

#ifndef _WIN32

// A link is followed: the table replaces the file it leads to, written
// beside that file, and the link stays a link. A link to no file yet makes
// that file.
TEST(OutputLinks, LeadToTheFileTheTableReplaces) {
    test::TempDir dir;
    write_picture(dir / "pic.bmp");
    const std::string table = written_normally(
        {"-b", "pic"}, [](const fs::path& f) { write_picture(f / "pic.bmp"); }, "pic.bas");
    fs::create_directory(dir / "tables");
    test::write_file(dir / "tables" / "pic.bas", std::string("the table of an earlier run"));
    fs::create_symlink("tables/pic.bas", dir / "pic.bas");
    fs::create_symlink("pic.bas", dir / "chain.bas");
    fs::create_symlink(dir / "tables" / "new.bas", dir / "new.bas");

    ASSERT_EQ(test::run_basconst({"-b", "pic"}, dir.path).status, 0);
    EXPECT_EQ(test::read_file(dir / "tables" / "pic.bas"), table);
    test::write_file(dir / "tables" / "pic.bas", std::string("the table of an earlier run"));
    const test::RunResult chained =
        test::run_basconst({"--image", "pic.bmp", "-o", "chain.bas", "--name", "pic"}, dir.path);
    ASSERT_EQ(chained.status, 0) << chained.errors;
    EXPECT_EQ(test::read_file(dir / "tables" / "pic.bas"), table);
    const test::RunResult created = test::run_basconst({"--image", "pic.bmp", "-o", "new.bas"}, dir.path);
    ASSERT_EQ(created.status, 0) << created.errors;
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir / "tables" / "new.bas")));

    for (const char* link : {"pic.bas", "chain.bas", "new.bas"}) EXPECT_TRUE(fs::is_symlink(dir / link)) << link;
    EXPECT_EQ(test::folder_entries(dir / "tables"), (Args{"new.bas", "pic.bas"}));
}

// The replaced file keeps its mode, and (root may set them) its owner and
// group.
TEST(OutputProtection, TheReplacedFileKeepsItsModeOwnerAndGroup) {
    test::TempDir dir;
    write_picture(dir / "pic.bmp");
    test::write_file(dir / "pic.bas", std::string("the table of an earlier run"));
    ASSERT_EQ(chmod((dir / "pic.bas").c_str(), 0640), 0);
    const bool root = geteuid() == 0;
    if (root) {
        ASSERT_EQ(chown((dir / "pic.bas").c_str(), 65534, 65534), 0);
    }
    struct stat before;
    ASSERT_EQ(stat((dir / "pic.bas").c_str(), &before), 0);

    for (const Args& arguments : {Args{"-b", "pic"}, Args{"--image", "pic.bmp"}}) {
        ASSERT_EQ(test::run_basconst(arguments, dir.path).status, 0) << arguments[0];
        struct stat after;
        ASSERT_EQ(stat((dir / "pic.bas").c_str(), &after), 0);
        EXPECT_NE(test::read_file(dir / "pic.bas"), "the table of an earlier run");
        EXPECT_EQ(after.st_mode & 07777, 0640u) << arguments[0];
        EXPECT_EQ(after.st_uid, before.st_uid) << arguments[0];
        EXPECT_EQ(after.st_gid, before.st_gid) << arguments[0];
    }
    // A new file is made as any other, for the umask to shape.
    ASSERT_EQ(test::run_basconst({"--image", "pic.bmp", "-o", "new.bas"}, dir.path).status, 0);
    const mode_t mask = umask(0);
    umask(mask);
    EXPECT_EQ(fs::status(dir / "new.bas").permissions(), static_cast<fs::perms>(0666 & ~mask));
}

// A file the user may not write is refused, in a folder the user may write,
// as cp and the shell refuse it; root may write it, as with cp.
TEST(OutputProtection, AFileTheUserMayNotWriteIsRefused) {
    test::TempDir dir;
    fs::permissions(dir.path, fs::perms::all);
    write_picture(dir / "pic.bmp");
    test::write_file(dir / "pic.bas", std::string("the table of an earlier run"));
    fs::permissions(dir / "pic.bas", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const Args before = test::folder_entries(dir.path);
    test::RunOptions other;
    other.as_another_user = true;

    test::RunResult result = test::run_basconst({"-b", "pic"}, dir.path, other);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.output, "\nCant open file pic.bas");
    result = test::run_basconst({"--image", "pic.bmp"}, dir.path, other);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.errors, "basconst: pic.bmp: cannot write pic.bas: permission denied\n");
    EXPECT_EQ(test::read_file(dir / "pic.bas"), "the table of an earlier run");
    EXPECT_EQ(test::folder_entries(dir.path), before);

    if (geteuid() == 0) {
        EXPECT_EQ(test::run_basconst({"--image", "pic.bmp"}, dir.path).status, 0);
        EXPECT_NE(test::read_file(dir / "pic.bas"), "the table of an earlier run");
    }
}

#endif

// --- Outputs refused before the input is read -----------------------------------------

struct Refusal {
    const char* name;
    Args arguments;
    std::function<void(const fs::path&)> arrange;  // besides pic.bmp, pic.bas, font.bff
    const char* errors;                            // on standard error; for -b, on standard output
};

std::ostream& operator<<(std::ostream& out, const Refusal& c) {
    return out << c.name;
}

void nothing(const fs::path&) {}

const Refusal refusals[] = {
    {"PictureOverItself",
     {"--image", "pic.bmp", "-o", "pic.bmp"},
     nothing,
     "basconst: pic.bmp: the table would replace the picture itself; name it with --output\n"},
    {"PictureOverItselfByAnotherName",
     {"--image", "pic.bmp", "-o", "./pic.bmp"},
     nothing,
     "basconst: pic.bmp: the table would replace the picture itself; name it with --output\n"},
    {"PictureOverItselfByAHardLink",
     {"--image", "pic.bmp", "-o", "also.bas"},
     [](const fs::path& f) { fs::create_hard_link(f / "pic.bmp", f / "also.bas"); },
     "basconst: pic.bmp: the table would replace the picture itself; name it with --output\n"},
    {"FontOverItself",
     {"--font", "font.bff", "-o", "font.bff"},
     nothing,
     "basconst: font.bff: the table would replace the font itself; name it with --output\n"},
    {"BffOverItself",
     {"--font", "font.bff", "--bff", "-o", "font.bas"},
     nothing,
     "basconst: font.bff: --bff would write the BFF font over itself\n"},
    {"TableOverItself",
     {"--preview", "./pic.bas", "-o", "pic.bas"},
     nothing,
     "basconst: ./pic.bas: the preview would replace the table itself; name it with --output\n"},
    {"OutputNamesAFolder",
     {"--image", "pic.bmp", "-o", "tables/"},
     nothing,
     "basconst: pic.bmp: cannot write tables/: it is a folder; name a file with --output\n"},
    {"OutputIsAFolder",
     {"--font", "font.bff", "-o", "tables"},
     [](const fs::path& f) { fs::create_directory(f / "tables"); },
     "basconst: font.bff: cannot write tables: it is a folder; name a file with --output\n"},
    // With a folder where the BFF file goes, neither file is written.
    {"BffWhereAFolderIs",
     {"--font", "font.bff", "--bff", "-o", "pic.bas"},
     [](const fs::path& f) { fs::create_directory(f / "pic.bff"); },
     "basconst: font.bff: cannot write pic.bff: it is a folder; name a file with --output\n"},
#ifndef _WIN32
    {"PictureOverItselfThroughALink",
     {"--image", "pic.bmp", "-o", "link.bas"},
     [](const fs::path& f) { fs::create_symlink("pic.bmp", f / "link.bas"); },
     "basconst: pic.bmp: the table would replace the picture itself; name it with --output\n"},
    // The classic command line, whose names cannot meet but through a link.
    {"ClassicPictureOverItselfThroughALink",
     {"-b", "pic"},
     [](const fs::path& f) {
         fs::remove(f / "pic.bas");
         fs::create_symlink("pic.bmp", f / "pic.bas");
     },
     "\nCant open file pic.bas"},
    {"ClassicFontOverItselfThroughALink",
     {"-f", "font"},
     [](const fs::path& f) { fs::create_symlink("font.bff", f / "font.bas"); },
     ""},
#endif
};

class OutputRefusal : public testing::TestWithParam<Refusal> {};

TEST_P(OutputRefusal, ChangesNothing) {
    const Refusal& c = GetParam();
    test::TempDir dir;
    write_picture_and_table(dir.path);
    test::write_file(dir / "font.bff", test::two_cell_font().file());
    c.arrange(dir.path);
    const Args before = test::folder_entries(dir.path);
    const std::string picture = test::read_file(dir / "pic.bmp");
    const std::string table = test::read_file(dir / "pic.bas");
    const std::string font = test::read_file(dir / "font.bff");
    const test::RunResult result = test::run_basconst(c.arguments, dir.path);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(c.arguments[0].starts_with("--") ? result.errors : result.output, c.errors);
    EXPECT_EQ(test::folder_entries(dir.path), before);
    EXPECT_EQ(test::read_file(dir / "pic.bmp"), picture);
    EXPECT_EQ(test::read_file(dir / "pic.bas"), table);
    EXPECT_EQ(test::read_file(dir / "font.bff"), font);
}

INSTANTIATE_TEST_SUITE_P(OutputPlaces, OutputRefusal, testing::ValuesIn(refusals),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Several outputs of one run -------------------------------------------------------

struct Clash {
    const char* name;
    Args arguments;
    std::function<void(const fs::path&)> arrange;  // besides the files every case has
    const char* problem;
};

std::ostream& operator<<(std::ostream& out, const Clash& c) {
    return out << c.name;
}

const Clash clashes[] = {
    {"TwoPicturesOfOneName", {"--image", "q.png", "q.bmp"}, nothing, "q.png and q.bmp would both write q.bas"},
    {"OneTableTwice", {"--preview", "pic.bas", "pic.bas"}, nothing, "pic.bas and pic.bas would both write pic.png"},
    {"OneTableByTwoNames",
     {"--preview", "pic.bas", "sub/../pic.bas"},
     nothing,
     "pic.bas and sub/../pic.bas would both write pic.png"},
    {"AnExistingOutputByTwoNames",
     {"--image", "q.png", "same/q.png"},
     [](const fs::path& f) {
         fs::create_directory(f / "same");
         fs::create_hard_link(f / "q.bas", f / "same" / "q.bas");
         fs::copy_file(f / "q.png", f / "same" / "q.png");
     },
     "q.png and same/q.png would both write q.bas"},
    {"AnOutputThatIsAnotherInput",
     {"--preview", "pic.bas", "q.bas"},
     [](const fs::path& f) { fs::create_hard_link(f / "q.bas", f / "pic.png"); },
     "pic.bas would write pic.png over the input q.bas"},
    {"TheTableAndTheBffFileInOne",
     {"--font", "font.bff", "-o", "x.bff", "--bff"},
     nothing,
     "the table and the BFF file would both be x.bff"},
};

class OutputClash : public testing::TestWithParam<Clash> {};

// Refused as a usage error before anything is read or written.
TEST_P(OutputClash, IsAUsageError) {
    const Clash& c = GetParam();
    test::TempDir dir;
    write_picture_and_table(dir.path);
    write_picture(dir / "q.bmp");
    fs::copy_file(BASCONST_SOURCE_DIR "/examples/sample_logo.png", dir / "q.png");
    test::write_file(dir / "q.bas", std::string("the table of an earlier run"));
    test::write_file(dir / "font.bff", test::two_cell_font().file());
    fs::create_directory(dir / "sub");
    c.arrange(dir.path);
    const Args before = test::folder_entries(dir.path);
    const test::RunResult result = test::run_basconst(c.arguments, dir.path);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.errors, "basconst: " + std::string(c.problem) + " (see basconst --help)\n");
    EXPECT_EQ(test::folder_entries(dir.path), before);
    EXPECT_EQ(test::read_file(dir / "q.bas"), "the table of an earlier run");
}

INSTANTIATE_TEST_SUITE_P(OutputPlaces, OutputClash, testing::ValuesIn(clashes),
                         [](const auto& info) { return std::string(info.param.name); });

// Inputs whose outputs differ are all converted.
TEST(OutputClash, OutputsThatDifferAreAllWritten) {
    test::TempDir dir;
    write_picture(dir / "a.bmp");
    fs::create_directory(dir / "sub");
    write_picture(dir / "sub" / "a.bmp");
    const test::RunResult result = test::run_basconst({"--image", "a.bmp", "sub/a.bmp"}, dir.path);
    EXPECT_EQ(result.status, 0) << result.errors;
    EXPECT_TRUE(fs::exists(dir / "a.bas"));
    EXPECT_TRUE(fs::exists(dir / "sub" / "a.bas"));
}

// --- The --bff pair, all or nothing ----------------------------------------------------

class CommitTogether : public testing::Test {
protected:
    test::TempDir dir;

    // Two outputs written and finished, the second's temporary file then
    // taken away, so that it cannot be put in place once the first is.
    bool commit_with_a_lost_second(const fs::path& first, const fs::path& second) {
        ReplacingFile one;
        ReplacingFile two;
        EXPECT_TRUE(replacing_file_open(one, first) && replacing_file_sink(one)("new first"));
        const Args with_the_first = test::folder_entries(dir.path);
        EXPECT_TRUE(replacing_file_open(two, second) && replacing_file_sink(two)("new second"));
        EXPECT_TRUE(replacing_file_finish(one) && replacing_file_finish(two));
        for (const std::string& entry : test::folder_entries(dir.path)) {
            if (std::find(with_the_first.begin(), with_the_first.end(), entry) == with_the_first.end()) {
                fs::remove(dir / entry);
            }
        }
        ReplacingFile* const both[] = {&one, &two};
        const bool committed = replacing_files_commit(both);
        EXPECT_FALSE(one.write_failed);
        EXPECT_TRUE(two.write_failed);
        return committed;
    }
};

TEST_F(CommitTogether, PutsBackTheFirstWhenTheSecondCannotBePutInPlace) {
    test::write_file(dir / "f.bas", std::string("old first"));
    test::write_file(dir / "f.bff", std::string("old second"));
    EXPECT_FALSE(commit_with_a_lost_second(dir / "f.bas", dir / "f.bff"));
    EXPECT_EQ(test::read_file(dir / "f.bas"), "old first");
    EXPECT_EQ(test::read_file(dir / "f.bff"), "old second");
    EXPECT_EQ(test::folder_entries(dir.path), (Args{"f.bas", "f.bff"}));
}

TEST_F(CommitTogether, TakesAwayAFirstThatWasNotThereBefore) {
    EXPECT_FALSE(commit_with_a_lost_second(dir / "f.bas", dir / "f.bff"));
    EXPECT_TRUE(test::folder_entries(dir.path).empty());
}

TEST_F(CommitTogether, PutsEveryOneInPlace) {
    test::write_file(dir / "f.bas", std::string("old first"));
    ReplacingFile one;
    ReplacingFile two;
    ASSERT_TRUE(replacing_file_open(one, dir / "f.bas") && replacing_file_sink(one)("new first"));
    ASSERT_TRUE(replacing_file_open(two, dir / "f.bff") && replacing_file_sink(two)("new second"));
    ReplacingFile* const both[] = {&one, &two};
    ASSERT_TRUE(replacing_files_commit(both));
    EXPECT_EQ(test::read_file(dir / "f.bas"), "new first");
    EXPECT_EQ(test::read_file(dir / "f.bff"), "new second");
    EXPECT_EQ(test::folder_entries(dir.path), (Args{"f.bas", "f.bff"}));
}

#ifdef _WIN32
// NUL, the device that takes every byte, is written into: a dry run.
TEST(OutputDevices, NulIsADryRun) {
    test::TempDir dir;
    write_picture(dir / "pic.bmp");
    const test::RunResult result = test::run_basconst({"--image", "pic.bmp", "-o", "NUL"}, dir.path);
    EXPECT_EQ(result.status, 0) << result.errors;
    EXPECT_EQ(test::folder_entries(dir.path), Args{"pic.bmp"});
}

// A BFF file held open as an editor holds it cannot be replaced: the table
// is not replaced either.
TEST(BffPair, ABffFileHeldOpenLeavesTheTableAsItWas) {
    test::TempDir dir;
    test::write_file(dir / "font.bff", test::two_cell_font().file());
    test::write_file(dir / "out.bas", std::string("the table of an earlier run"));
    test::write_file(dir / "out.bff", std::string("the font of an earlier run"));
    const HANDLE held = CreateFileW((dir / "out.bff").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    const test::RunResult result = test::run_basconst({"--font", "font.bff", "--bff", "-o", "out.bas"}, dir.path);
    CloseHandle(held);
    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(result.errors.ends_with("basconst: font.bff: cannot write out.bff\n")) << result.errors;
    EXPECT_EQ(test::read_file(dir / "out.bas"), "the table of an earlier run");
    EXPECT_EQ(test::folder_entries(dir.path), (Args{"font.bff", "out.bas", "out.bff"}));
}
#endif

// --- Paths near the system's limit -----------------------------------------------------

#ifdef __linux__
// An output whose absolute path is 4,095 bytes, the most Linux takes: the
// temporary file's longer name is made relative to the folder.
TEST(LongPaths, AnOutputAtTheSystemsLimitIsWritten) {
    test::TempDir dir;
    write_picture(dir / "pic.bmp");
    const std::string table = written_normally(
        {"--image", "pic.bmp", "-o", "a.bas"}, [](const fs::path& f) { write_picture(f / "pic.bmp"); }, "a.bas");
    fs::path folder = dir.path;
    constexpr std::size_t limit = 4095;
    const std::size_t tail = std::string("/a.bas").size();
    while (folder.native().size() + tail < limit) {
        const std::size_t room = limit - tail - folder.native().size() - 1;  // less the separator
        folder /= std::string(std::min<std::size_t>(room, 200), 'd');
    }
    fs::create_directories(folder);
    const fs::path output = folder / "a.bas";
    ASSERT_EQ(output.native().size(), limit);
    const test::RunResult result = test::run_basconst({"--image", "pic.bmp", "-o", output.string()}, dir.path);
    ASSERT_EQ(result.status, 0) << result.errors;
    EXPECT_EQ(test::read_file(output), table);
    EXPECT_EQ(test::folder_entries(folder), Args{"a.bas"});
}
#endif

}  // namespace
