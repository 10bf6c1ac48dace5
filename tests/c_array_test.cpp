// The C-array header, byte for byte, and its job, which prints nothing.
#include <gtest/gtest.h>

#include <string>

#include "font/c_array.h"
#include "jobs/classic_font_job.h"
#include "font/font_table.h"
#include "allocation_watch.h"
#include "fixtures.h"
#include "run_program.h"

namespace {

using test::FontPicture;

std::string c_array(const FontPicture& picture, std::string_view name) {
    return test::format_font(picture, name, write_font_c_array);
}

using test::lines_of;

std::string zero_record_line(std::size_t bytes, char label) {
    std::string line;
    for (std::size_t i = 0; i < bytes; ++i) line += "0x00,";
    return line + " /& " + label + "  &/";
}

const std::string tiny_c_array =
    "\n"
    "const unsigned char tiny[] =\n"
    "{\n"
    "8,9,3,9,11,0,20,0,\n"
    "0x07,0x80,0x40,0x20,0x10,0x08,0x04,0x02,0x01,0x00,0x00, /&    &/\n"
    "0x08,0xff,0xff,0xff,0xff,0xff,0xff,0xff,0xff,0xff,0x00, /& !  &/\n"
    "0x00,0x00,0x00,0x00,0x00,0x00,0x00,0x00,0x00,0x00,0x00, /& \"  &/\n"
    "00\n"
    " };\n";

TEST(CArray, TwoCellFont) {
    EXPECT_EQ(c_array(test::two_cell_font(), "tiny"), tiny_c_array);
}

TEST(CArray, BytesPerGlyphIsOneNumber) {
    const auto lines = lines_of(c_array(FontPicture(48, 48, 48, 48), "big"));
    EXPECT_EQ(lines[3], "47,48,0,0,288,1,32,0,");
    EXPECT_EQ(lines[4].size(), 5u * 288 + 9);
    EXPECT_EQ(lines[4].substr(5 * 288), " /&    &/");
}

TEST(CArray, LabelsRunFromFirstCharWhetherPackedOrNot) {
    FontPicture picture = test::two_cell_font();
    picture.header.first_char = 65;  // 2 cells: no code is packed
    const auto lines = lines_of(c_array(picture, "tiny"));
    ASSERT_EQ(lines.size(), 10u);
    EXPECT_EQ(lines[4], zero_record_line(11, 'A'));
    EXPECT_EQ(lines[5], zero_record_line(11, 'B'));
    EXPECT_EQ(lines[6], zero_record_line(11, 'C'));
}

TEST(CArray, LabelsAreRawBytesAbove127) {
    // 200 cells of 8 x 8: 201 record lines labelled 32 to 232.
    const auto lines = lines_of(c_array(FontPicture(160, 80, 8, 8), "wide"));
    ASSERT_EQ(lines.size(), 4u + 201 + 3);
    EXPECT_EQ(lines[4].back(), '/');
    EXPECT_EQ(lines[4][5 * 8 + 4], ' ');
    EXPECT_EQ(static_cast<unsigned char>(lines[4 + 96][5 * 8 + 4]), 128);
    EXPECT_EQ(static_cast<unsigned char>(lines[4 + 200][5 * 8 + 4]), 232);
}

TEST(CArray, LabelsWrapPast255ToARawZeroByte) {
    // 16 cells with first_char 250: 17 lines labelled 250 to 255, then 0 to 10.
    FontPicture picture(128, 8, 8, 8);
    picture.header.first_char = 250;
    const std::string text = c_array(picture, "wrap");
    const auto lines = lines_of(text);
    ASSERT_EQ(lines.size(), 4u + 17 + 3 + 1);  // code 10 is a raw line feed
    EXPECT_EQ(static_cast<unsigned char>(lines[4 + 5][5 * 8 + 4]), 255);
    EXPECT_EQ(lines[4 + 6], zero_record_line(8, '\0'));
    EXPECT_EQ(lines[4 + 15], zero_record_line(8, '\t'));
    EXPECT_EQ(lines[4 + 16], zero_record_line(8, 'x').substr(0, 5 * 8 + 4));
    EXPECT_EQ(lines[4 + 17], "  &/");
}

TEST(CArray, NoWholeCell) {
    const auto lines = lines_of(c_array(FontPicture(4, 4, 8, 8), "e"));
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[3], "7,8,100,0,8,0,0,0,");
    EXPECT_EQ(lines[4], zero_record_line(8, ' '));
    EXPECT_EQ(lines[5], "00");
    EXPECT_EQ(lines[6], " };");
}

TEST(CArray, EveryPackedGlyphGetsALine) {
    // 96 cells of 5 x 7: one line per packed glyph (codes 32 to 127) and the
    // closing zero record, though the table size covers only 84 records.
    const auto lines = lines_of(c_array(FontPicture(80, 42, 5, 7), "small"));
    EXPECT_EQ(lines.size(), 4u + 97 + 3);
}

class CArrayJob : public testing::Test {
protected:
    test::TempDir dir;
    std::string name(const std::string& stem) const { return (dir / stem).string(); }
    int run(const std::string& stem) {
        testing::internal::CaptureStdout();
        const int result = convert_font_to_c_array(name(stem));
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        return result;
    }
};

TEST_F(CArrayJob, WritesTheHeaderFile) {
    test::write_file(dir / "my.font.bff", test::two_cell_font().file());
    ASSERT_EQ(run("my.font"), 0);
    const std::string text = test::read_file(dir / "my.h");
    const std::string declaration = "\nconst unsigned char " + name("my") + "[] =\n{\n";
    EXPECT_EQ(text.substr(0, declaration.size()), declaration);
    EXPECT_EQ(text.substr(declaration.size()), tiny_c_array.substr(tiny_c_array.find("8,9,3")));
}

// The job's results are plain numbers its callers test: each failure has
// its own, and keeps it. A failure prints nothing and leaves no output.
TEST_F(CArrayJob, EachFailureHasItsNumber) {
    EXPECT_EQ(run("tiny"), 1);  // no tiny.bff
    auto file = test::two_cell_font().file();
    file.resize(file.size() - 4);
    test::write_file(dir / "tiny.bff", file);
    EXPECT_EQ(run("tiny"), 2);  // the picture ends before the last sampled byte
    EXPECT_EQ(test::folder_entries(dir.path), std::vector<std::string>{"tiny.bff"});

    // 6 x 6 cells of 32 x 32 pixels: about 300,000 bytes of picture to read
    // for 37 records of 125 bytes.
    test::write_file(dir / "big.bff", FontPicture(192, 192, 32, 32).file());
    int result = 0;
    {
        const test::AllocationWatch no_room_for_the_file(100'000);
        result = convert_font_to_c_array(name("big"));
    }
    EXPECT_EQ(result, 3);
    // 208 cells of 16 x 16 whose first code 240 packs none: no picture bytes
    // to read, but the table size's 6,240 bytes of zero records.
    FontPicture unpacked(256, 208, 16, 16);
    unpacked.header.first_char = 240;
    test::write_file(dir / "unpacked.bff", unpacked.file());
    {
        const test::AllocationWatch no_room_for_the_records(4096);
        result = convert_font_to_c_array(name("unpacked"));
    }
    EXPECT_EQ(result, 4);
    EXPECT_EQ(test::folder_entries(dir.path), (std::vector<std::string>{"big.bff", "tiny.bff", "unpacked.bff"}));

    std::filesystem::create_directory(dir / "big.h");
    EXPECT_EQ(run("big"), 6);  // a folder where the output goes
    EXPECT_TRUE(std::filesystem::is_directory(dir / "big.h"));
    EXPECT_EQ(c_array_output_not_created, 5);
}

TEST_F(CArrayJob, ADotInAFolderIsNoExtension) {
    std::filesystem::create_directory(dir / "dir.v2");
    test::write_file(dir / "dir.v2" / "font.bff", test::two_cell_font().file());
    ASSERT_EQ(run("dir.v2/font"), 0);
    EXPECT_TRUE(std::filesystem::is_regular_file(dir / "dir.v2" / "font.h"));
}

}  // namespace
