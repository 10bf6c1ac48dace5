// Reading font tables and image tables back: every table the writers make
// reads back to what was written, with CRLF line ends and names of any bytes
// too; anything else is refused with its line and reason.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bmp/bmp.h"
#include "fixtures.h"
#include "font/font_table.h"
#include "image/bmp_image_table.h"
#include "image/image_table.h"

namespace {

using test::FontPicture;

// Puts \r before every \n: "a\nb\n" becomes "a\r\nb\r\n".
std::string with_crlf(const std::string& text) {
    std::string out;
    for (const char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

// Uses EXPECT rather than ASSERT, since gtest's ASSERT only works in functions returning void; on
// failure the empty font is returned and the later checks fail.
PackedFont packed(const FontPicture& picture) {
    PackedFont font;
    EXPECT_EQ(pack_font(picture.file(), font), PackResult::Packed);
    return font;
}

// Writes the font's table into a string through a text output; the flush must succeed for the text
// to be complete.
std::string font_text(const PackedFont& font, std::string_view name) {
    std::string text;
    TextOutput out = text_output_open(string_sink(text));
    write_font_table(font, name, out);
    EXPECT_TRUE(text_output_flush(out));
    return text;
}

// Makes a picture of columns x rows cells, each cell_width x cell_height, seeded from the cell
// size so each shape gets its own pattern.
FontPicture random_font(std::uint32_t columns, std::uint32_t rows, std::uint32_t cell_width, std::uint32_t cell_height,
                        std::uint8_t first_char) {
    FontPicture font(columns * cell_width, rows * cell_height, cell_width, cell_height);
    font.header.first_char = first_char;
    std::uint32_t random = cell_width * 131 + cell_height;
    // A linear congruential generator sets about one in three of the bytes at 2, 5, 8, ... to 255
    // and the rest to 0.
    for (std::size_t i = 2; i < font.pixels.size(); i += 3) {
        random = random * 1103515245u + 12345u;
        font.pixels[i] = (random >> 16) % 3 == 0 ? 255 : 0;
    }
    // Widths cycle from 0 to 10 over all 256 codes.
    for (std::size_t code = 0; code < 256; ++code) font.header.char_widths[code] = static_cast<std::uint8_t>(code % 11);
    return font;
}

// A named way to make a font picture, used as the parameter of the tests below.
struct FontShape {
    const char* name;
    FontPicture (*make)();
};

// For example, CellsOf255By257 makes a picture of 2 x 255 = 510 by 257 pixels.
const FontShape font_shapes[] = {
    {"TwoCells", test::two_cell_font},
    {"NinetySixOfFiveBySeven", [] { return random_font(16, 6, 5, 7, 32); }},
    {"PendingByteLost", [] { return random_font(4, 2, 8, 4, 32); }},
    {"TallNarrowCells", [] { return random_font(5, 1, 2, 17, 48); }},
    {"CellsOnePixelWide", [] { return random_font(3, 1, 1, 9, 32); }},
    {"TwoHundredCells", [] { return random_font(20, 10, 8, 8, 32); }},
    {"CellsOf255By257", [] { return random_font(2, 1, 255, 257, 32); }},
};

class FontTableReading : public testing::TestWithParam<FontShape> {};

// Each shape is written under three names and read back from both LF and CRLF text; name, header,
// records and record count must match the packed font.
TEST_P(FontTableReading, GivesBackWhatWasWritten) {
    const PackedFont font = packed(GetParam().make());
    // The names are a plain one; one with a slash, blanks, '$', '{' and bytes above 0x7f; and the
    // empty name.
    for (const std::string& name :
         {std::string("font"), std::string("dir.v2/my font $ { \xe2\x98\x83"), std::string()}) {
        const std::string text = font_text(font, name);
        for (const std::string& variant : {text, with_crlf(text)}) {
            FontTableContents table;
            TableError error;
            ASSERT_TRUE(read_font_table(variant, table, error)) << "line " << error.line << ": " << error.reason;
            EXPECT_EQ(table.name, name);
            EXPECT_EQ(font_table_header(table.metrics), font_table_header(font.layout.metrics));
            EXPECT_EQ(table.records, font.glyphs);
            EXPECT_EQ(table.record_count(), font.layout.record_count);
        }
    }
}

// The fourth argument names each instantiated test after its shape.
INSTANTIATE_TEST_SUITE_P(Fonts, FontTableReading, testing::ValuesIn(font_shapes),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FontTableReading, GlyphPixelsAreTheRecordsBits) {
    const PackedFont font = packed(test::two_cell_font());
    FontTableContents table;
    TableError error;
    ASSERT_TRUE(read_font_table(font_text(font, "tiny"), table, error));
    // Code 32 is the diagonal (its last row's pixel is in the spacing column),
    // code 33 all set.
    for (std::uint32_t y = 0; y < 9; ++y) {
        for (std::uint32_t x = 0; x < 8; ++x) {
            // For code 32, only pixels where x equals y are set.
            EXPECT_EQ(glyph_pixel(table.record(0), table.metrics, x, y), x == y) << x << ", " << y;
            EXPECT_TRUE(glyph_pixel(table.record(1), table.metrics, x, y));
        }
    }
    EXPECT_EQ(glyph_pixels_lost(table.metrics), 0u);
    // 8 x 4 cells: 28 bits, records of 4 bytes hold 24 of them.
    ASSERT_TRUE(read_font_table(font_text(packed(random_font(4, 2, 8, 4, 32)), "low"), table, error));
    // The four pixels that do not fit leave (6, 3) reading as clear.
    EXPECT_EQ(glyph_pixels_lost(table.metrics), 4u);
    EXPECT_FALSE(glyph_pixel(table.record(0), table.metrics, 6, 3));
}

// One text that a reader must refuse, with the line it must report and the start of its reason.
struct Refusal {
    const char* name;
    std::string text;
    std::size_t line;
    const char* reason;  // the start of the reason
};

// Lets gtest print a case by its name rather than by its bytes.
std::ostream& operator<<(std::ostream& out, const Refusal& c) {
    return out << c.name;
}

// Replaces only the first occurrence of from; from must occur, or replace gets npos from find and
// throws.
std::string replaced(std::string text, std::string_view from, std::string_view to) {
    text.replace(text.find(from), from.size(), to);
    return text;
}

// Built when the tests are listed, after every global of the fixtures exists.
std::vector<Refusal> font_refusals() {
    // Each case changes tiny_font_table at one spot, or cuts or extends it, and gives the line and
    // reason the reader must report.
    const std::string& tiny = test::tiny_font_table;
    return {
        {"Empty", "", 1, "not a font table"},
        {"NoComment", tiny.substr(27), 1, "not a font table"},
        {"NoConstant", replaced(tiny, "constant", "constant\n"), 2, "expected \"constant \", but found \"constant\\n"},
        {"UpperCaseHex", replaced(tiny, "0x0b", "0x0B"), 3, "expected a byte written 0x00, to 0xff, but found \"0x0B,"},
        {"ValueNotHex", replaced(tiny, "0x80,", "0x8g,"), 4, "expected a byte"},
        {"NoBreakAfterHeader", replaced(tiny, "0x00, \\\n0x07", "0x00,0x07"), 3, "expected \" \\\" after the header"},
        {"LineOfThirteen", replaced(tiny, "0xff,0xff, \\\n0xff", "0xff, \\\n0xff"), 4,
         "expected a byte written 0x00, to 0xff, but found \" \\\\\\n0xff"},
        {"Truncated", tiny.substr(0, tiny.size() - 20), 6, "the table ends before its closing"},
        {"NoClosingBlank", tiny.substr(0, tiny.size() - 1), 6, "the closing \"00 }\" must be followed by a line end"},
        {"TextAfterTheClosing", tiny + "\n", 7, "text follows the closing"},
        {"NotWholeRecords", replaced(tiny, "0x00,00 }", "0x00,0x00,00 }"), 7,
         "34 record bytes are not whole records of 11"},
        {"FewerRecordsThanTheTableSize", replaced(tiny, "0x00,0x14,0x00, \\", "0x00,0x40,0x00, \\"), 7,
         "the table holds 3 records, but its size of 64 bytes needs 6"},
        {"ClosingNotZero", replaced(tiny, "0x00,0x00,0x00,0x00,0x00,00 }", "0x00,0x00,0x00,0x00,0x01,00 }"), 7,
         "the closing record is not all zero"},
        {"LastHeaderByte", replaced(tiny, "0x14,0x00, \\", "0x14,0x01, \\"), 3, "the header's last byte is not 0"},
        {"RecordsTooShortForTheCell", replaced(tiny, "0x08,0x09,0x03,0x09,0x0b", "0x08,0x09,0x03,0x09,0x09"), 3,
         "the header gives 9 bytes per glyph, fewer than a cell of 9 x 9 pixels takes"},
        {"NoBytesPerGlyph", replaced(tiny, "0x08,0x09,0x03,0x09,0x0b", "0x00,0x00,0x03,0x09,0x00"), 3,
         "the header gives 0 bytes per glyph"},
        {"SmallestWidthAbove100", replaced(tiny, "0x08,0x09,0x03", "0x08,0x09,0x65"), 3,
         "the header's smallest width 101"},
    };
}

class FontTableRefusal : public testing::TestWithParam<Refusal> {};

// Only the start of the reason is compared, so the rest of a message can change without breaking
// the test.
TEST_P(FontTableRefusal, NamesTheLineAndTheReason) {
    FontTableContents table;
    TableError error;
    ASSERT_FALSE(read_font_table(GetParam().text, table, error));
    EXPECT_EQ(error.line, GetParam().line) << error.reason;
    EXPECT_TRUE(error.reason.starts_with(GetParam().reason)) << "line " << error.line << ": " << error.reason;
}

// The cases are named after Refusal::name.
INSTANTIATE_TEST_SUITE_P(Tables, FontTableRefusal, testing::ValuesIn(font_refusals()),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Image tables ------------------------------------------------------------

BmpImagePtr random_picture(std::uint32_t width, std::uint32_t height, std::uint32_t seed) {
    // Allocated as at least 1 x 1 and then given the asked size, so pictures of 0 x 4 and 4 x 0
    // can be made; their loops write no pixels.
    BmpImagePtr image(bmp_new(std::max(width, 1u), std::max(height, 1u), 24));
    image->width = width;
    image->height = height;
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            // Each pixel's three bytes are bits 8 to 15, 16 to 23 and 24 to 31 of the next seed.
            seed = seed * 1103515245u + 12345u;
            bmp_put_pixel_rgb(image.get(), x, y, static_cast<std::uint8_t>(seed >> 8),
                              static_cast<std::uint8_t>(seed >> 16), static_cast<std::uint8_t>(seed >> 24));
        }
    }
    return image;
}

// Unlike font_text, this also checks the result of the write itself.
std::string image_text(const BmpImage& image, std::string_view name) {
    std::string text;
    TextOutput out = text_output_open(string_sink(text));
    EXPECT_TRUE(write_image_table(image, name, out));
    EXPECT_TRUE(text_output_flush(out));
    return text;
}

// Rows that end anywhere in a line of 6 pixels, the flash choice on both
// sides of 15000 values, and pictures without pixels.
TEST(ImageTableReading, GivesBackWhatWasWritten) {
    // 100 x 50 is 15000 values, just short of the flash form, and 101 x 50 is 15150, just past it;
    // 7 x 1 and 13 x 3 make rows run beyond a line of 6 pixels.
    const std::pair<std::uint32_t, std::uint32_t> sizes[] = {{1, 1},    {2, 2},    {7, 1}, {3, 2}, {5, 7},  {13, 3},
                                                             {100, 50}, {101, 50}, {0, 4}, {4, 0}, {250, 3}};
    for (const auto& [width, height] : sizes) {
        const BmpImagePtr image = random_picture(width, height, width * 7 + height);
        for (const std::string& name :
             {std::string("pic"), std::string("flash"), std::string("flash art/$ { x"), std::string("\xce\xa9")}) {
            const std::string text = image_text(*image, name);
            for (const std::string& variant : {text, with_crlf(text)}) {
                ImageTableContents table;
                TableError error;
                ASSERT_TRUE(read_image_table(variant, table, error))
                    << width << " x " << height << " " << name << ": line " << error.line << ": " << error.reason;
                EXPECT_EQ(table.name, name);
                EXPECT_EQ(table.width, width);
                EXPECT_EQ(table.height, height);
                // The table is flash exactly when the value count passes 15000.
                EXPECT_EQ(table.flash, 3 * width * height > 15000);
                ASSERT_EQ(table.values.size(), std::size_t{3} * width * height);
                for (std::uint32_t y = 0; y < height; ++y) {
                    const std::span<const std::uint8_t> row = bmp_row(image.get(), y);
                    for (std::uint32_t x = 0; x < width; ++x) {
                        const std::size_t at = 3 * (std::size_t{y} * width + x);
                        // Each value is a row byte cut to its top six bits, taken from bytes 2, 1
                        // and 0 of the pixel in turn: a byte of 200 reads back as 50.
                        EXPECT_EQ(table.values[at], row[3 * x + 2] >> 2);
                        EXPECT_EQ(table.values[at + 1], row[3 * x + 1] >> 2);
                        EXPECT_EQ(table.values[at + 2], row[3 * x] >> 2);
                    }
                }
            }
        }
    }
}

// These results match value x 4 + value / 16: 32 gives 128 + 2 = 130, and 63 gives 252 + 3 = 255.
TEST(ImageTableReading, SixBitValuesStandForTheirEightBitOnes) {
    EXPECT_EQ(channel_from_6_bits(0), 0);
    EXPECT_EQ(channel_from_6_bits(1), 4);
    EXPECT_EQ(channel_from_6_bits(32), 130);
    EXPECT_EQ(channel_from_6_bits(63), 255);
}

// A small image table: an empty first line, four size values, then twelve channel values, which
// are four pixels of three.
const std::string pic = "\nconstant pic$ { 0,2,0,2 \\\n,63,0,0,0,63,0,0,0,63,63,63,63 }\n";

const Refusal image_refusals[] = {
    {"Empty", "", 1, "not an image table"},
    {"NoEmptyFirstLine", pic.substr(1), 1, "not an image table"},
    {"SizeValueNotAByte", replaced(pic, "0,2,0,2", "0,300,0,2"), 2, "value 300 is not a byte"},
    {"SizeWithLeadingZero", replaced(pic, "0,2,0,2", "0,02,0,2"), 2, "expected a size value, but found \"02,"},
    {"ChannelAbove63", replaced(pic, ",63,0,0,0", ",64,0,0,0"), 3, "value 64 is not a 6-bit channel value"},
    {"ChannelNegative", replaced(pic, ",63,0,0,0", ",-1,0,0,0"), 3, "expected a channel value, but found \"-1,"},
    {"FewerValues", replaced(pic, ",63,63 }", ",63 }"), 3, "expected a channel value"},
    {"MoreValues", replaced(pic, ",63 }", ",63,1 }"), 3, "more values than the picture's size calls for"},
    {"NoClosing", pic.substr(0, pic.size() - 3), 3, "expected the closing \" }\", but found the end of the text"},
    {"TextAfterTheClosing", pic + "x", 4, "text follows the closing"},
    {"TooShortForItsSize", replaced(pic, "constant pic$ { 0,2,0,2", "constant flash pic$ { 255,255,255,255"), 3,
     "the text is too short for the"},
    {"MissingBreakAfterSixPixels", "\nconstant row$ { 0,1,0,7 \\\n,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0 \\\n }\n",
     3, "expected \" \\\" after 6 pixels"},
};

class ImageTableRefusal : public testing::TestWithParam<Refusal> {};

// Reading must fail, reporting the expected line and a reason that starts as given.
TEST_P(ImageTableRefusal, NamesTheLineAndTheReason) {
    ImageTableContents table;
    TableError error;
    ASSERT_FALSE(read_image_table(GetParam().text, table, error));
    EXPECT_EQ(error.line, GetParam().line) << error.reason;
    EXPECT_TRUE(error.reason.starts_with(GetParam().reason)) << "line " << error.line << ": " << error.reason;
}

INSTANTIATE_TEST_SUITE_P(Tables, ImageTableRefusal, testing::ValuesIn(image_refusals),
                         [](const auto& info) { return std::string(info.param.name); });

// A picture of more than 15000 values must be written in the flash form: the
// plain form of one is refused, and what looks like "flash " in front of a
// name is part of the name when the size calls for the plain form.
TEST(ImageTableReading, TheFlashFormFollowsTheSize) {
    // 101 x 50 pixels is 15150 values, so the writer uses the flash form.
    const BmpImagePtr large = random_picture(101, 50, 1);
    const std::string text = image_text(*large, "big");
    ImageTableContents table;
    TableError error;
    // With flash dropped, the large table must be refused, and the message names its size.
    EXPECT_FALSE(read_image_table(replaced(text, "constant flash big$", "constant big$"), table, error));
    EXPECT_EQ(error.reason, "a picture of 101 x 50 pixels is written as \"constant flash\"");
    // pic's 12 values call for the plain form, so "flash pic" is read as the whole name and flash
    // stays false.
    ASSERT_TRUE(read_image_table(replaced(pic, "constant pic$", "constant flash pic$"), table, error));
    EXPECT_EQ(table.name, "flash pic");
    EXPECT_FALSE(table.flash);
}

}  // namespace
