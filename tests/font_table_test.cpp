// The font table text, byte for byte, for fonts drawn in code.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "font/c_array.h"
#include "jobs/classic_font_job.h"
#include "font/font_table.h"
#include "fixtures.h"

namespace {

using test::FontPicture;

std::string font_table(const FontPicture& picture, std::string_view name) {
    return test::format_font(picture, name, write_font_table);
}

using test::lines_of;

// The glyph bytes: the values from line 4 on, before the closing 00.
std::vector<int> glyph_bytes(const std::string& text) {
    std::vector<int> bytes;
    const auto lines = lines_of(text);
    for (std::size_t line = 3; line < lines.size(); ++line) {
        for (std::size_t at = 0; (at = lines[line].find("0x", at)) != std::string::npos; at += 5) {
            bytes.push_back(std::stoi(lines[line].substr(at + 2, 2), nullptr, 16));
        }
    }
    return bytes;
}

FontPicture grid(std::uint32_t columns, std::uint32_t rows, std::uint32_t cell_width, std::uint32_t cell_height) {
    return FontPicture(columns * cell_width, rows * cell_height, cell_width, cell_height);
}

TEST(FontTable, TwoCellFont) {
    EXPECT_EQ(font_table(test::two_cell_font(), "tiny"), test::tiny_font_table);
}

// The code block that follows the line `after` in a document (blank lines
// between them skipped), its lines joined by line feeds.
std::string block_after(const std::string& document, const std::string& after) {
    const std::vector<std::string> lines = test::lines_of(test::read_file(std::string(BASCONST_SOURCE_DIR) + document));
    auto line = std::find(lines.begin(), lines.end(), after);
    if (line != lines.end())
        line = std::find_if(line + 1, lines.end(), [](const std::string& l) { return !l.empty(); });
    if (line == lines.end() || *line != "```") return "";
    std::string block;
    for (++line; line != lines.end() && *line != "```"; ++line) block += (block.empty() ? "" : "\n") + *line;
    return block;
}

// The worked example the documents show is the table, byte for byte.
TEST(FontTable, TheDocumentsShowTheTinyTable) {
    EXPECT_EQ(block_after("/docs/formats.md", "NAME `tiny` the whole file is:"), test::tiny_font_table);
    EXPECT_EQ(block_after("/README.md", "and code 33 is all set, converted as `basconst -f tiny`, gives `tiny.bas`:"),
              test::tiny_font_table);
}

TEST(FontTable, HeaderByteOrdersAreOpposite) {
    // 48 x 48 cells: bytes_per_glyph 288 low byte first, table_size 288 high byte first.
    const std::string text = font_table(grid(1, 1, 48, 48), "big");
    EXPECT_EQ(lines_of(text)[2], "0x2f,0x30,0x00,0x00,0x20,0x01,0x01,0x20,0x00, \\");
}

TEST(FontTable, NinetySixCellsOfEightByEight) {
    const std::string text = font_table(grid(16, 6, 8, 8), "f");
    const auto lines = lines_of(text);
    EXPECT_EQ(lines[2], "0x07,0x08,0x00,0x00,0x08,0x00,0x03,0x00,0x00, \\");
    EXPECT_EQ(glyph_bytes(text).size(), 97u * 8);  // 97 records, the last one the closing zero record
    ASSERT_EQ(lines.size(), 3u + 55 + 1 + 1);      // 55 full glyph lines, a line of 6 bytes and the closing, a blank
    for (std::size_t line = 3; line < 3 + 55; ++line) {
        EXPECT_EQ(lines[line].size(), 70u + 2) << line;
        EXPECT_EQ(lines[line].substr(70), " \\") << line;
    }
    EXPECT_EQ(lines[58], "0x00,0x00,0x00,0x00,0x00,0x00,00 }");
    EXPECT_EQ(lines[59], " ");
}

TEST(FontTable, ClosingAloneAfterAFullLine) {
    // One 7 x 8 cell: 2 records of 7 bytes fill exactly one glyph line.
    const auto lines = lines_of(font_table(grid(1, 1, 7, 8), "c"));
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[3].substr(70), " \\");
    EXPECT_EQ(lines[4], "00 }");
    EXPECT_EQ(lines[5], " ");
}

TEST(FontTable, NoWholeCellWritesOneZeroRecord) {
    const std::string text = font_table(FontPicture(4, 4, 8, 8), "e");
    EXPECT_EQ(text.substr(text.find("\n0x07")),
              "\n0x07,0x08,0x64,0x00,0x08,0x00,0x00,0x00,0x00, \\\n"
              "0x00,0x00,0x00,0x00,0x00,0x00,0x00,0x00,00 }\n ");
}

TEST(FontTable, EveryPackedGlyphIsWritten) {
    // 96 cells of 5 x 7: table_size 420 and 5-byte records cover only 84
    // records, but all 96 packed glyphs (codes 32 to 127) are written, then the
    // closing zero record.
    FontPicture picture = grid(16, 6, 5, 7);
    picture.header.char_widths[127] = 0x5a;
    picture.set(15 * 5, 5 * 7);  // first pixel of the last cell, code 127
    const std::string text = font_table(picture, "small");
    EXPECT_EQ(lines_of(text)[2], "0x04,0x07,0x00,0x00,0x05,0x00,0x01,0xa4,0x00, \\");
    const std::vector<int> bytes = glyph_bytes(text);
    ASSERT_EQ(bytes.size(), 97u * 5);
    EXPECT_EQ(std::vector<int>(bytes.begin() + 95 * 5, bytes.end()),
              (std::vector<int>{0x5a, 0x80, 0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(FontTable, RecordsBeyondThePackedOnesAreZero) {
    // 200 cells of 8 x 8: 97 glyphs packed (codes 32 to 128), 201 records written.
    FontPicture picture = grid(20, 10, 8, 8);
    picture.fill();
    for (std::size_t code = 0; code < 256; ++code) picture.header.char_widths[code] = static_cast<std::uint8_t>(code);
    const std::string text = font_table(picture, "wide");
    const std::vector<int> bytes = glyph_bytes(text);
    ASSERT_EQ(bytes.size(), 201u * 8);
    EXPECT_EQ(std::vector<int>(bytes.begin() + 96 * 8, bytes.begin() + 97 * 8),
              (std::vector<int>{128, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff}));
    EXPECT_TRUE(std::all_of(bytes.begin() + 97 * 8, bytes.end(), [](int byte) { return byte == 0; }));
}

TEST(FontTable, StopsWritingWhenTheSinkFails) {
    PackedFont font;
    ASSERT_EQ(pack_font(test::two_cell_font().file(), font), PackResult::Packed);
    std::size_t calls = 0;
    TextOutput out = text_output_open(
        [&calls](std::string_view) {
            ++calls;
            return false;
        },
        16);
    write_font_table(font, "tiny", out);
    EXPECT_FALSE(text_output_flush(out));
    EXPECT_EQ(calls, 1u);
}

}  // namespace
