// The font job from a file to a file: names, results and what is left on disk.
#include <gtest/gtest.h>

#include <string>

#include "jobs/classic_font_job.h"
#include "font/c_array.h"
#include "jobs/classic_font_job.h"
#include "font/font_table.h"
#include "fixtures.h"
#include "run_program.h"

namespace {

// One row of the table: a name as typed and the base that font_base_name must return for it.
struct BaseNameCase {
    const char* name;
    const char* base;
};

class FontBaseName : public testing::TestWithParam<BaseNameCase> {};

// Only a dot after the last '/' or '\' starts an extension. "a.b.c" loses just ".c", and
// "dir.v2/font" keeps its dot because the dot lies in a folder name. The backslash counts as a
// separator on every platform, and the empty name stays empty.
TEST_P(FontBaseName, CutsOnlyTheExtensionOfTheLastPathElement) {
    EXPECT_EQ(font_base_name(GetParam().name), GetParam().base);
}

INSTANTIATE_TEST_SUITE_P(Names, FontBaseName,
                         testing::Values(BaseNameCase{"tiny", "tiny"}, BaseNameCase{"my.font", "my"},
                                         BaseNameCase{"a.b.c", "a.b"}, BaseNameCase{"fonts/small", "fonts/small"},
                                         BaseNameCase{"../small", "../small"},
                                         BaseNameCase{"dir.v2/font", "dir.v2/font"},
                                         BaseNameCase{"dir.v2\\font", "dir.v2\\font"},
                                         BaseNameCase{"dir.v2/my.font", "dir.v2/my"}, BaseNameCase{"", ""}));

class FontJob : public testing::Test {
protected:
    test::TempDir dir;
    // The stem joined onto this test's fresh folder, so the job is handed a full path with no
    // extension.
    std::string name(const std::string& stem) const { return (dir / stem).string(); }
    // Runs the job on NAME `stem`; a job prints nothing (the command line
    // tells the user).
    JobResult run(const std::string& stem) {
        // Capturing standard output around the call puts the prints-nothing check into every test
        // that runs the job.
        testing::internal::CaptureStdout();
        const JobResult result = convert_font_to_bas(name(stem));
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        return result;
    }
};

TEST_F(FontJob, WritesTheTable) {
    test::write_file(dir / "tiny.bff", test::two_cell_font().file());
    ASSERT_EQ(run("tiny"), JobResult::Done);
    const std::string table = test::read_file(dir / "tiny.bas");
    // The header comment line is 27 characters, so with "constant " the first 36 bytes are fixed.
    // The end must be the last value 00, the closing brace, a line feed and a space.
    EXPECT_EQ(table.substr(0, 36), "// KL_UNIT2 type font file\nconstant ");
    EXPECT_EQ(table.substr(table.size() - 7), ",00 }\n ");
    EXPECT_EQ(test::folder_entries(dir.path), (std::vector<std::string>{"tiny.bas", "tiny.bff"}));
}

TEST_F(FontJob, AMissingFontIsUnreadable) {
    EXPECT_EQ(run("tiny"), JobResult::InputUnreadable);
    EXPECT_TRUE(test::folder_entries(dir.path).empty());
}

TEST_F(FontJob, AnInvalidFontTouchesNoOutput) {
    auto file = test::two_cell_font().file();
    // Four bytes short, the font is refused as invalid before the output is touched, so the
    // earlier "kept" table must survive unchanged.
    file.resize(file.size() - 4);  // the last sampled byte is missing
    test::write_file(dir / "tiny.bff", file);
    test::write_file(dir / "tiny.bas", std::string("kept"));
    EXPECT_EQ(run("tiny"), JobResult::InvalidFont);
    EXPECT_EQ(test::read_file(dir / "tiny.bas"), "kept");
    EXPECT_EQ(test::folder_entries(dir.path), (std::vector<std::string>{"tiny.bas", "tiny.bff"}));
}

TEST_F(FontJob, AFolderInTheWayIsAWriteFailure) {
    test::write_file(dir / "tiny.bff", test::two_cell_font().file());
    // A folder at the output path lets the input be read but makes writing fail; the folder must
    // survive and no other file may appear.
    std::filesystem::create_directory(dir / "tiny.bas");
    EXPECT_EQ(run("tiny"), JobResult::WriteFailed);
    EXPECT_TRUE(std::filesystem::is_directory(dir / "tiny.bas"));
    EXPECT_EQ(test::folder_entries(dir.path), (std::vector<std::string>{"tiny.bas", "tiny.bff"}));
}

}  // namespace
