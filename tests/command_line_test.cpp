// The built program run as a user would, in a fresh folder: usage messages,
// the font command, names and the files left behind. (Failure paths of the
// jobs: failure_paths_test.)
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixtures.h"
#include "run_program.h"

namespace {

using Args = std::vector<std::string>;

// One usage error: the arguments and the exact text the program must print for them.
struct UsageCase {
    const char* name;
    Args arguments;
    const char* output;
};

std::ostream& operator<<(std::ostream& out, const UsageCase& c) {
    return out << c.name;
}

// The program's messages as it prints them, spelling included; the first ends in a line feed, the
// second does not.
const char* const missing_argument = "\nExpecing font/bmp file name without the BFF extension\n";
const char* const not_an_option = "\nexpecting -f or -b";

// Fewer than two arguments give the missing-name message, whatever the option. A first argument
// not starting with '-' gives the option message. A dash with any other letter, a lone dash, or an
// upper-case F or B prints nothing. Every case still exits with 1.
const UsageCase usage_cases[] = {
    {"NoArguments", {}, missing_argument},
    {"OptionWithoutName", {"-f"}, missing_argument},
    {"UnknownOptionWithoutName", {"-x"}, missing_argument},
    {"NoDash", {"f", "tiny"}, not_an_option},
    {"EmptyOption", {"", "tiny"}, not_an_option},
    {"UnknownLetter", {"-x", "tiny"}, ""},
    {"UpperCaseF", {"-F", "tiny"}, ""},
    {"UpperCaseB", {"-B", "tiny"}, ""},
    {"LoneDash", {"-", "tiny"}, ""},
};

class Usage : public testing::TestWithParam<UsageCase> {};

// tiny.bff is present, so a job started by mistake would write tiny.bas; the folder must hold only
// the font afterwards.
TEST_P(Usage, PrintsItsMessageFailsAndRunsNoJob) {
    test::TempDir dir;
    test::write_file(dir / "tiny.bff", test::two_cell_font().file());
    const test::RunResult result = test::run_basconst(GetParam().arguments, dir.path);
    EXPECT_EQ(result.output, GetParam().output);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(test::folder_entries(dir.path), Args{"tiny.bff"});
}

INSTANTIATE_TEST_SUITE_P(CommandLine, Usage, testing::ValuesIn(usage_cases),
                         [](const auto& info) { return std::string(info.param.name); });

class FontCommand : public testing::Test {
protected:
    test::TempDir dir;
    void SetUp() override { test::write_file(dir / "tiny.bff", test::two_cell_font().file()); }
    test::RunResult run(const Args& arguments, const test::RunOptions& options = {}) {
        return test::run_basconst(arguments, dir.path, options);
    }
};

TEST_F(FontCommand, WritesTheFontTable) {
    const test::RunResult result = run({"-f", "tiny"});
    EXPECT_EQ(result.output, "");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(test::read_file(dir / "tiny.bas"), test::tiny_font_table);
    EXPECT_EQ(test::folder_entries(dir.path), (Args{"tiny.bas", "tiny.bff"}));
}

// "-font" passes as -f, and arguments past the name are ignored. The existing table is
// overwritten, not kept or appended to.
TEST_F(FontCommand, LongerOptionsAndFurtherArgumentsAreIgnored) {
    test::write_file(dir / "tiny.bas", std::string("an older table"));
    const test::RunResult result = run({"-font", "tiny", "extra", "arguments"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(test::read_file(dir / "tiny.bas"), test::tiny_font_table);
}

// One naming case: the argument, where its font lies, where the table must appear and how the
// constant must open.
struct NameCase {
    const char* name;
    const char* argument;
    const char* input;     // relative to the test folder
    const char* output;    // relative to the test folder
    const char* constant;  // as it opens the table
};

std::ostream& operator<<(std::ostream& out, const NameCase& c) {
    return out << c.name;
}

// The input is the argument plus ".bff" as typed. The output and the constant lose only an
// extension in the last path element, so "my.font" gives my.bas and my$. Folders, "../" and blanks
// pass through.
const NameCase name_cases[] = {
    {"ExtensionCut", "my.font", "my.font.bff", "my.bas", "constant my$ {"},
    {"DirectoryKept", "fonts/small", "fonts/small.bff", "fonts/small.bas", "constant fonts/small$ {"},
    {"DotInADirectoryIsNoExtension", "dir.v2/font", "dir.v2/font.bff", "dir.v2/font.bas", "constant dir.v2/font$ {"},
    {"ParentDirectory", "../small", "small.bff", "small.bas", "constant ../small$ {"},
    {"Blank", "my font", "my font.bff", "my font.bas", "constant my font$ {"},
#ifdef _WIN32
    {"BackslashSeparatesFolders", "dir.v2\\font", "dir.v2/font.bff", "dir.v2/font.bas", "constant dir.v2\\font$ {"},
#endif
};

class FontNames : public testing::TestWithParam<NameCase> {};

TEST_P(FontNames, NameTheOutputAndTheConstant) {
    const NameCase& c = GetParam();
    test::TempDir dir;
    std::filesystem::create_directories(dir / "work");
    const std::filesystem::path input = dir / c.input;
    std::filesystem::create_directories(input.parent_path());
    test::write_file(input, test::two_cell_font().file());
    // Runs in the subfolder "work", so that "../" names the test folder.
    const bool parent = std::string(c.argument).starts_with("../");
    const std::filesystem::path cwd = parent ? dir / "work" : dir.path;
    const test::RunResult result = test::run_basconst({"-f", c.argument}, cwd);
    ASSERT_EQ(result.status, 0) << result.output;
    const std::string table = test::read_file(dir / c.output);
    // Byte 27 is where the constant starts, just after the 27-character header comment line.
    EXPECT_EQ(table.substr(27, std::string(c.constant).size()), c.constant);
}

INSTANTIATE_TEST_SUITE_P(CommandLine, FontNames, testing::ValuesIn(name_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// Three 240-character elements, 722 characters in all. The table must open with "constant ", the
// name and "$ {", which is 9 + 722 + 3 bytes.
TEST_F(FontCommand, ANameOfAnyLengthWorks) {
    const std::string stem(240, 'n');
    std::filesystem::create_directories(dir / stem / stem);
    const std::string name = stem + "/" + stem + "/" + stem;
    test::write_file(dir / (name + ".bff"), test::two_cell_font().file());
    const test::RunResult result = run({"-f", name});
    EXPECT_EQ(result.status, 0);
    const std::string table = test::read_file(dir / (name + ".bas"));
    EXPECT_EQ(table.substr(27, 9 + name.size() + 3), "constant " + name + "$ {");
}

// Names beyond ASCII, and on Windows beyond any one code page: the files are
// found and named by them, and the table and the messages carry their UTF-8
// bytes. (The source is UTF-8, so are these literals.)
struct UnicodeCase {
    const char* name;
    const char* argument;
};

std::ostream& operator<<(std::ostream& out, const UnicodeCase& c) {
    return out << c.name;
}

const UnicodeCase unicode_cases[] = {
    {"Latin", "Schrift-ä€"},
    {"GreekAndHan", "Ωμέγα-字体"},
    {"OutsideTheBasicPlane", "emoji-😀"},  // a surrogate pair in UTF-16
};

class UnicodeNames : public testing::TestWithParam<UnicodeCase> {};

TEST_P(UnicodeNames, NameTheFilesAndTheConstant) {
    const std::string name = GetParam().argument;
    test::TempDir dir;
    test::write_file(dir.path / test::utf8_path(name + ".bff"), test::two_cell_font().file());
    const test::RunResult result = test::run_basconst({"-f", name}, dir.path);
    EXPECT_EQ(result.output, "");
    ASSERT_EQ(result.status, 0);
    // The folder listing must show both files under the name exactly as given, with its UTF-8
    // bytes intact.
    EXPECT_EQ(test::folder_entries(dir.path), (Args{name + ".bas", name + ".bff"}));
    std::string expected = test::tiny_font_table;
    // Replacing only the four bytes of "tiny" keeps the "$" that follows it in the expected table.
    expected.replace(expected.find("tiny$"), 4, name);
    EXPECT_EQ(test::read_file(dir.path / test::utf8_path(name + ".bas")), expected);

    // A second, missing name shows that the error message carries the same UTF-8 bytes.
    const test::RunResult missing = test::run_basconst({"-f", name + "-2"}, dir.path);
    EXPECT_EQ(missing.output, "\nCant open file " + name + "-2.bff");
    EXPECT_EQ(missing.status, 1);
}

INSTANTIATE_TEST_SUITE_P(CommandLine, UnicodeNames, testing::ValuesIn(unicode_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// `*` and `?` reach the job as typed, however the platform's runtime treats
// them, even when they would match the font in the folder.
struct WildcardCase {
    const char* name;
    const char* argument;
    const char* output;
};

std::ostream& operator<<(std::ostream& out, const WildcardCase& c) {
    return out << c.name;
}

const WildcardCase wildcard_cases[] = {
    {"Star", "*", "\nCant open file *.bff"},
    {"QuestionMark", "t?ny.bff", "\nCant open file t?ny.bff.bff"},
    {"StarAfterAFolder", "fonts/*", "\nCant open file fonts/*.bff"},
};

class Wildcards : public testing::TestWithParam<WildcardCase> {};

// Every case fails with 1, and neither folder gains a table, so no expanded name was converted.
TEST_P(Wildcards, ReachTheJobUnexpanded) {
    test::TempDir dir;
    std::filesystem::create_directory(dir / "fonts");
    test::write_file(dir / "tiny.bff", test::two_cell_font().file());
    test::write_file(dir / "fonts" / "tiny.bff", test::two_cell_font().file());
    const test::RunResult result = test::run_basconst({"-f", GetParam().argument}, dir.path);
    EXPECT_EQ(result.output, GetParam().output);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(test::folder_entries(dir.path), (Args{"fonts", "tiny.bff"}));
    EXPECT_EQ(test::folder_entries(dir / "fonts"), Args{"tiny.bff"});
}

INSTANTIATE_TEST_SUITE_P(CommandLine, Wildcards, testing::ValuesIn(wildcard_cases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
