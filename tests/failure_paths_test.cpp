// Every process-level failure path of the classic command line's jobs, in one
// table, each run as a real process in a fresh folder. Every one must fail
// with status 1 and its message, create nothing, leave an existing output
// exactly as it was and leave no temporary file behind. The arrangements work
// as root, whom permissions do not stop.
//
// A descriptor limit cannot stand in for an output that cannot be created: the
// input is closed before the output is opened, so both need the same one
// descriptor, and a limit low enough to matter stops the dynamic loader before
// the program starts.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bmp/bmp.h"
#include "fixtures.h"
#include "run_program.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

using Args = std::vector<std::string>;
namespace fs = std::filesystem;

// What an arrangement keeps alive while the program runs (a file held open).
using Hold = std::shared_ptr<void>;

Hold write_font(const fs::path& folder) {
    test::write_file(folder / "job.bff", test::two_cell_font().file());
    return nullptr;
}

void save_picture(const fs::path& path, std::uint32_t width, std::uint32_t height, std::uint16_t depth) {
    const BmpImagePtr image(bmp_new(width, height, depth));
    bmp_save(image.get(), path.string().c_str());
    ASSERT_EQ(bmp_status(), BmpStatus::Success);
}

Hold write_picture(const fs::path& folder) {
    save_picture(folder / "job.bmp", 3, 2, 24);
    return nullptr;
}

Hold nothing(const fs::path&) {
    return nullptr;
}

// A 60-byte BMP header of `depth` bits and no pixel data worth reading.
test::Bytes header_only(std::uint16_t depth) {
    test::TestBmp file = test::bmp_file(1, 1, 24);
    file.depth = depth;
    file.pixels.assign(6, 0);
    return file.bytes();
}

struct FailureCase {
    const char* name;
    const char* option;                            // -f or -b; NAME is always "job"
    std::function<Hold(const fs::path&)> arrange;  // input and obstacles in the test folder
    test::RunOptions options;
    const char* output;  // on standard output
};

std::ostream& operator<<(std::ostream& out, const FailureCase& c) {
    return out << c.name;
}

test::RunOptions refusing_file_creation() {
    test::RunOptions options;
    options.refuse_file_creation = true;
    return options;
}

test::RunOptions file_size_limit(std::uint64_t bytes) {
    test::RunOptions options;
    options.file_size_limit = bytes;
    return options;
}

Hold folder_where_the_output_goes(const fs::path& folder) {
    fs::create_directory(folder / "job.bas");
    return nullptr;
}

const FailureCase failure_cases[] = {
    // Inputs.
    {"FontInputMissing", "-f", nothing, {}, "\nCant open file job.bff"},
    {"FontInputIsAFolder",
     "-f",
     [](const fs::path& f) { return fs::create_directory(f / "job.bff"), Hold(); },
     {},
     "\nCant open file job.bff"},
    {"FontShorterThanItsHeader",
     "-f",
     [](const fs::path& folder) {
         auto file = test::two_cell_font().file();
         file.resize(200);
         test::write_file(folder / "job.bff", file);
         return Hold();
     },
     {},
     "\nInvalid font file job.bff"},
    {"ImageInputMissing", "-b", nothing, {}, "\nCant open file job.bmp"},
    {"ImageInputIsAFolder",
     "-b",
     [](const fs::path& f) { return fs::create_directory(f / "job.bmp"), Hold(); },
     {},
     "\nCant open file job.bmp"},
    {"ImageNotABitmap",
     "-b",
     [](const fs::path& f) { return test::write_file(f / "job.bmp", std::string(100, 'x')), Hold(); },
     {},
     "\nCant open file job.bmp"},
    {"ImageOfSixteenBits",
     "-b",
     [](const fs::path& f) { return test::write_file(f / "job.bmp", header_only(16)), Hold(); },
     {},
     "\nCant open file job.bmp"},
    {"ImageOfEightBits",
     "-b",
     [](const fs::path& f) { return save_picture(f / "job.bmp", 2, 2, 8), Hold(); },
     {},
     "\nColour depth is not 24!"},
    {"ImageOfThirtyTwoBits",
     "-b",
     [](const fs::path& f) { return save_picture(f / "job.bmp", 2, 2, 32), Hold(); },
     {},
     "\nColour depth is not 24!"},
    {"ImageWiderThanTheTable",
     "-b",
     [](const fs::path& f) { return save_picture(f / "job.bmp", 65536, 1, 24), Hold(); },
     {},
     "\nImage too large for the table job.bmp"},
    {"ImageTallerThanTheTable",
     "-b",
     [](const fs::path& f) { return save_picture(f / "job.bmp", 1, 65536, 24), Hold(); },
     {},
     "\nImage too large for the table job.bmp"},
    // Outputs that cannot be created. The font job reports it by its status
    // alone.
    {"FontOutputCannotBeCreated", "-f", write_font, refusing_file_creation(), ""},
    {"ImageOutputCannotBeCreated", "-b", write_picture, refusing_file_creation(), "\nCant open file job.bas"},
    // Writes that fail once the table is under way.
    {"FontWriteCutShortByAFileSizeLimit", "-f", write_font, file_size_limit(100), "\nCant write file job.bas"},
    {"ImageWriteCutShortByAFileSizeLimit", "-b", write_picture, file_size_limit(30), "\nCant write file job.bas"},
    {"FontOutputWhereAFolderIs",
     "-f",
     [](const fs::path& f) { return write_font(f), folder_where_the_output_goes(f); },
     {},
     "\nCant write file job.bas"},
    {"ImageOutputWhereAFolderIs",
     "-b",
     [](const fs::path& f) { return write_picture(f), folder_where_the_output_goes(f); },
     {},
     "\nCant write file job.bas"},
#ifdef _WIN32
    // Held open as an editor would hold it: others may read it, but neither
    // replace nor delete it, so the rename over it fails.
    {"FontOutputHeldOpenByAnotherProgram",
     "-f",
     [](const fs::path& folder) {
         write_font(folder);
         test::write_file(folder / "job.bas", std::string("the table of an earlier run"));
         const HANDLE held = CreateFileW((folder / "job.bas").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
         EXPECT_NE(held, INVALID_HANDLE_VALUE);
         return Hold(held, [](void* handle) { CloseHandle(handle); });
     },
     {},
     "\nCant write file job.bas"},
#endif
};

class FailurePath : public testing::TestWithParam<FailureCase> {};

TEST_P(FailurePath, FailsWithItsMessageAndLeavesTheFolderAsItWas) {
    const FailureCase& c = GetParam();
    if (c.options.refuse_file_creation && !test::can_refuse_file_creation()) {
        GTEST_SKIP() << "file creation cannot be refused on this platform";
    }
    if (c.options.file_size_limit != 0 && !test::file_size_limit_supported) {
        GTEST_SKIP() << "no file size limit on this platform";
    }
    test::TempDir dir;
    const Hold hold = c.arrange(dir.path);
    // Once as the folder was arranged, and once more with a table of an
    // earlier run where the output goes, when nothing is there yet.
    const bool output_arranged = fs::exists(dir / "job.bas");
    for (const bool earlier_table : {false, true}) {
        if (earlier_table && output_arranged) break;
        if (earlier_table) test::write_file(dir / "job.bas", std::string("the table of an earlier run"));
        const Args before = test::folder_entries(dir.path);
        const test::RunResult result = test::run_basconst({c.option, "job"}, dir.path, c.options);
        EXPECT_EQ(result.output, c.output);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(test::folder_entries(dir.path), before);
        if (fs::is_regular_file(dir / "job.bas")) {
            EXPECT_EQ(test::read_file(dir / "job.bas"), "the table of an earlier run");
        }
    }
}

INSTANTIATE_TEST_SUITE_P(CommandLine, FailurePath, testing::ValuesIn(failure_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// The arrangement itself: without it the same runs succeed, and under it a
// file that exists can still be read.
TEST(FileCreationRefusal, StopsOnlyTheOutput) {
    if (!test::can_refuse_file_creation()) GTEST_SKIP() << "file creation cannot be refused on this platform";
    test::TempDir dir;
    write_font(dir.path);
    write_picture(dir.path);
    EXPECT_EQ(test::run_basconst({"-f", "job"}, dir.path).status, 0);
    EXPECT_EQ(test::run_basconst({"-b", "job"}, dir.path).status, 0);
    // Under the refusal the input is still read: an invalid font is reported
    // as invalid, not as missing.
    test::write_file(dir / "bad.bff", std::string(10, 'x'));
    const test::RunResult result = test::run_basconst({"-f", "bad"}, dir.path, refusing_file_creation());
    EXPECT_EQ(result.output, "\nInvalid font file bad.bff");
    EXPECT_EQ(result.status, 1);
}

}  // namespace
