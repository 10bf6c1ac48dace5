// Failure paths of both jobs that need an arrangement of their own, run as a
// real process in a fresh folder. Every one must fail with status 1 and its
// message, leave an existing output exactly as it was and leave no temporary
// file behind. The arrangements work as root, whom permissions do not stop.
//
// Also covered elsewhere: a missing picture (image_command_test), a write cut
// short by a file-size limit and a folder in the output's place (both jobs,
// command_line_test and image_command_test). A descriptor limit cannot stand
// in for an output that cannot be created: the input is closed before the
// output is opened, so both need the same one descriptor, and a limit low
// enough to matter stops the dynamic loader before the program starts.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "bmp/bmp.h"
#include "fixtures.h"
#include "run_program.h"

namespace {

using Args = std::vector<std::string>;
namespace fs = std::filesystem;

void write_font(const fs::path& folder) {
    test::write_file(folder / "job.bff", test::two_cell_font().file());
}

void write_picture(const fs::path& folder) {
    const BmpImagePtr image(bmp_new(3, 2, 24));
    bmp_save(image.get(), (folder / "job.bmp").string().c_str());
    ASSERT_EQ(bmp_status(), BmpStatus::Success);
}

struct FailureCase {
    const char* name;
    const char* option;                            // -f or -b; NAME is always "job"
    std::function<void(const fs::path&)> arrange;  // input and obstacles in the test folder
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

const FailureCase failure_cases[] = {
    // The font job reports an output it cannot create by its result alone.
    {"FontOutputCannotBeCreated", "-f", write_font, refusing_file_creation(), ""},
    {"ImageOutputCannotBeCreated", "-b", write_picture, refusing_file_creation(), "\nCant open file job.bas"},
    {"FontInputMissing", "-f", [](const fs::path&) {}, {}, "\nCant open file job.bff"},
    {"FontInputIsAFolder",
     "-f",
     [](const fs::path& folder) { fs::create_directory(folder / "job.bff"); },
     {},
     "\nCant open file job.bff"},
    {"ImageInputIsAFolder",
     "-b",
     [](const fs::path& folder) { fs::create_directory(folder / "job.bmp"); },
     {},
     "\nCant open file job.bmp"},
};

class FailurePath : public testing::TestWithParam<FailureCase> {};

TEST_P(FailurePath, FailsWithItsMessageAndLeavesTheFolderAsItWas) {
    const FailureCase& c = GetParam();
    if (c.options.refuse_file_creation && !test::can_refuse_file_creation()) {
        GTEST_SKIP() << "file creation cannot be refused on this platform";
    }
    test::TempDir dir;
    c.arrange(dir.path);
    test::write_file(dir / "job.bas", std::string("the table of an earlier run"));
    const Args before = test::folder_entries(dir.path);

    const test::RunResult result = test::run_basconst({c.option, "job"}, dir.path, c.options);
    EXPECT_EQ(result.output, c.output);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(test::read_file(dir / "job.bas"), "the table of an earlier run");
    EXPECT_EQ(test::folder_entries(dir.path), before);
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
