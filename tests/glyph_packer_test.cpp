// The packer on small fonts drawn in code: metrics, the records byte for byte,
// and which character codes get a record.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

#include "font/glyph_packer.h"
#include "test_support.h"

namespace {

using test::FontPicture;

std::string hex(std::span<const std::uint8_t> bytes) {
    std::string text;
    for (const std::uint8_t byte : bytes) {
        char item[4];
        std::snprintf(item, sizeof item, "%02x ", byte);
        text += item;
    }
    if (!text.empty()) text.pop_back();
    return text;
}

struct PackResult {
    FontMetrics metrics;
    int packed = 0;
    std::string records;  // the packed records, as hex bytes
};

PackResult pack(const FontPicture& font) {
    PackResult result;
    std::vector<std::uint8_t> glyphs(1 << 16, 0xee);
    result.packed = pack_glyphs(font.header, result.metrics, font.pixels, glyphs);
    if (result.packed > 0) {
        result.records = hex(std::span(glyphs).first(std::size_t(result.packed) * result.metrics.bytes_per_glyph));
    }
    return result;
}

struct PackCase {
    const char* name;
    std::function<FontPicture()> make;
    int packed;
    std::string records;  // empty: not checked
    std::function<void(const FontMetrics&)> check_metrics = [](const FontMetrics&) {};
};

std::ostream& operator<<(std::ostream& out, const PackCase& c) {
    return out << c.name;
}

FontPicture third_byte_font() {
    FontPicture font(8, 8, 4, 8);
    font.header.char_widths[32] = 3;
    font.header.char_widths[33] = 4;
    for (std::uint32_t y = 0; y < 8; ++y) {
        font.pixels[3 * (y * 8) + 0] = font.pixels[3 * (y * 8) + 1] = 255;  // third byte 0: clear
        font.pixels[3 * (y * 8 + 1) + 2] = 1;                               // only the third byte: set
    }
    for (std::uint32_t x = 4; x < 8; ++x) font.set(x, 0);
    return font;
}

FontPicture filled(std::uint32_t width, std::uint32_t height, std::uint32_t cell_width, std::uint32_t cell_height,
                   std::uint8_t first_width) {
    FontPicture font(width, height, cell_width, cell_height);
    font.fill();
    font.header.char_widths[32] = first_width;
    return font;
}

FontPicture with_first_char(FontPicture font, std::uint8_t first_char) {
    font.header.first_char = first_char;
    return font;
}

FontPicture grid(std::uint32_t columns, std::uint32_t rows, std::uint32_t cell, std::uint8_t first_char) {
    FontPicture font(columns * cell, rows * cell, cell, cell);
    font.header.first_char = first_char;
    for (std::size_t code = 0; code < 256; ++code) font.header.char_widths[code] = static_cast<std::uint8_t>(code);
    return font;
}

const PackCase pack_cases[] = {
    {"Diagonal", test::two_cell_font, 2, "07 80 40 20 10 08 04 02 01 00 00 08 ff ff ff ff ff ff ff ff ff 00",
     [](const FontMetrics& m) {
         EXPECT_EQ(m.columns, 2);
         EXPECT_EQ(m.glyph_count, 2);
         EXPECT_EQ(m.table_size, 20);
         EXPECT_EQ(m.bytes_per_glyph, 11);
         EXPECT_EQ(m.glyph_width, 8);
         EXPECT_EQ(m.glyph_height, 9);
         EXPECT_EQ(m.min_width, 3);  // from entries 0 and 1, not from the packed codes
         EXPECT_EQ(m.max_width, 9);
     }},
    {"OnlyTheThirdByteCountsAndRowsRunOn", third_byte_font, 2, "03 49 24 92 04 e0 00 00",
     [](const FontMetrics& m) {
         EXPECT_EQ(m.bytes_per_glyph, 4);
         EXPECT_EQ(m.table_size, 8);
         EXPECT_EQ(m.glyph_width, 3);
     }},
    {"PendingByteRepeated", [] { return filled(2, 17, 2, 17, 2); }, 1, "02 ff ff 80 80",
     [](const FontMetrics& m) {
         EXPECT_EQ(m.bytes_per_glyph, 5);
         EXPECT_EQ(m.table_size, 4);
         EXPECT_EQ(m.glyph_width, 1);
         EXPECT_EQ(m.glyph_height, 17);
     }},
    {"PendingByteLost", [] { return filled(8, 4, 8, 4, 8); }, 1, "08 ff ff ff",
     [](const FontMetrics& m) { EXPECT_EQ(m.bytes_per_glyph, 4); }},
    {"CellsTakenRowByRow",
     [] {
         FontPicture font(12, 6, 3, 3);
         font.set(3, 0);
         font.set(0, 3);
         return font;
     },
     8, "00 00 00 80 00 00 00 00 00 80 00 00 00 00 00 00",
     [](const FontMetrics& m) { EXPECT_EQ(m.bytes_per_glyph, 2); }},
    {"StopsAt129", [] { return grid(20, 10, 8, 32); }, 97, "",
     [](const FontMetrics& m) {
         EXPECT_EQ(m.glyph_count, 200);
         EXPECT_EQ(m.max_width, 128);  // the scan reads entries 0 to 128
         EXPECT_EQ(m.min_width, 0);
     }},
    {"FirstChar100With120Cells", [] { return grid(12, 10, 8, 100); }, 29, ""},
    {"FirstChar100With50Cells", [] { return grid(10, 5, 8, 100); }, 0, "",
     [](const FontMetrics& m) {
         EXPECT_EQ(m.glyph_count, 50);
         EXPECT_EQ(m.table_size, 400);
     }},
    {"CellWidthOneSamplesNothing", [] { return filled(3, 9, 1, 9, 5); }, 3, "05 00 00 00 00 00",
     [](const FontMetrics& m) {
         EXPECT_EQ(m.glyph_width, 0);
         EXPECT_EQ(m.bytes_per_glyph, 2);
     }},
    {"NoWholeCell", [] { return FontPicture(4, 4, 8, 8); }, 0, "",
     [](const FontMetrics& m) {
         EXPECT_EQ(m.columns, 0);
         EXPECT_EQ(m.glyph_count, 0);
         EXPECT_EQ(m.table_size, 0);
         EXPECT_EQ(m.min_width, 100);
         EXPECT_EQ(m.max_width, 0);
     }},
    {"MinWidthNeverAbove100",
     [] {
         FontPicture font = grid(4, 1, 8, 32);
         font.header.char_widths.fill(120);
         return font;
     },
     4, "",
     [](const FontMetrics& m) {
         EXPECT_EQ(m.min_width, 100);
         EXPECT_EQ(m.max_width, 120);
     }},
    // Outside the written loop's limits the loop is clamped to the grid and to code 255.
    {"FirstCharBelow32StaysInTheGrid", [] { return grid(2, 1, 8, 0); }, 2, ""},
    {"CodesStopAfter255", [] { return with_first_char(FontPicture(600, 1, 2, 1), 250); }, 6, "00 00 00 00 00 00"},
};

class PackGlyphs : public testing::TestWithParam<PackCase> {};

TEST_P(PackGlyphs, GivesTheRecordsAndMetrics) {
    const PackCase& c = GetParam();
    const PackResult result = pack(c.make());
    EXPECT_EQ(result.packed, c.packed);
    if (!c.records.empty()) {
        EXPECT_EQ(result.records, c.records);
    }
    c.check_metrics(result.metrics);
}

INSTANTIATE_TEST_SUITE_P(Fonts, PackGlyphs, testing::ValuesIn(pack_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// One record packed pixel by pixel: width byte, the set/clear bits of the
// cell's sampled pixels, then the last partial byte repeated (or zeros).
std::vector<std::uint8_t> record_pixel_by_pixel(const FontPicture& font, std::uint32_t cell, std::size_t record_size) {
    const BffHeader& h = font.header;
    const std::uint32_t columns = h.image_width / h.cell_width;
    std::vector<bool> bits;
    for (std::uint32_t y = 0; y < h.cell_height; ++y) {
        for (std::uint32_t x = 0; x + 1 < h.cell_width; ++x) {
            const std::size_t px = cell % columns * h.cell_width + x;
            const std::size_t py = cell / columns * h.cell_height + y;
            bits.push_back(font.pixels[3 * (py * h.image_width + px) + 2] != 0);
        }
    }
    std::vector<std::uint8_t> record(record_size, 0);
    record[0] = h.char_widths[h.first_char + cell];
    std::size_t at = 1;
    std::uint8_t byte = 0;
    for (std::size_t i = 0; i < bits.size(); ++i) {
        byte = static_cast<std::uint8_t>(byte | (bits[i] ? 0x80 >> (i % 8) : 0));
        if (i % 8 == 7) {
            record[at++] = byte;
            byte = 0;
        }
    }
    if (bits.size() % 8 != 0) std::fill(record.begin() + static_cast<std::ptrdiff_t>(at), record.end(), byte);
    return record;
}

// Every cell width from 2 to 20 (1 to 19 sampled pixels a row: rows shorter
// and longer than a byte, ending anywhere in one) and heights from 1 to 10,
// three cells a row and two rows of cells, pixels at random (any value in the
// third byte, noise in the other two), against packing pixel by pixel.
TEST(PackGlyphs, AnyCellShapeGivesThePixelByPixelRecords) {
    std::uint32_t random = 12345;
    const auto next = [&random] { return random = random * 1103515245u + 12345u, random >> 16; };
    for (std::uint32_t cell_width = 2; cell_width <= 20; ++cell_width) {
        for (std::uint32_t cell_height = 1; cell_height <= 10; ++cell_height) {
            FontPicture font(3 * cell_width, 2 * cell_height, cell_width, cell_height);
            for (std::size_t i = 0; i < font.pixels.size(); ++i) {
                const std::uint32_t value = next();
                font.pixels[i] = static_cast<std::uint8_t>(i % 3 == 2 && value % 2 == 0 ? 0 : value);
            }
            for (std::size_t code = 0; code < 256; ++code) {
                font.header.char_widths[code] = static_cast<std::uint8_t>(code);
            }
            std::vector<std::uint8_t> glyphs(1 << 12, 0xee);
            FontMetrics metrics;
            ASSERT_EQ(pack_glyphs(font.header, metrics, font.pixels, glyphs), 6);
            const std::size_t size = metrics.bytes_per_glyph;
            for (std::uint32_t cell = 0; cell < 6; ++cell) {
                const std::span<const std::uint8_t> record = std::span(glyphs).subspan(cell * size, size);
                EXPECT_EQ(hex(record), hex(record_pixel_by_pixel(font, cell, size)))
                    << "cell " << cell << " of " << cell_width << " x " << cell_height;
            }
        }
    }
}

TEST(PackGlyphs, RecordsCarryTheWidthOfTheirOwnCode) {
    std::vector<std::uint8_t> glyphs(4096);
    FontMetrics metrics;
    const FontPicture font = grid(20, 10, 8, 32);
    ASSERT_EQ(pack_glyphs(font.header, metrics, font.pixels, glyphs), 97);
    EXPECT_EQ(glyphs[0], 32);
    EXPECT_EQ(glyphs[96 * 8], 128);
}

TEST(PackGlyphs, WritesNothingPastTheRecords) {
    const FontPicture font = test::two_cell_font();
    std::vector<std::uint8_t> glyphs(30, 0xee);
    FontMetrics metrics;
    ASSERT_EQ(pack_glyphs(font.header, metrics, font.pixels, glyphs), 2);
    EXPECT_EQ(hex(std::span(glyphs).subspan(22)), "ee ee ee ee ee ee ee ee");
}

TEST(PackGlyphs, RefusesAGlyphBufferTooSmall) {
    const FontPicture font = test::two_cell_font();
    std::vector<std::uint8_t> glyphs(21, 0xee);
    FontMetrics metrics;
    EXPECT_EQ(pack_glyphs(font.header, metrics, font.pixels, glyphs), -1);
    EXPECT_EQ(glyphs, std::vector<std::uint8_t>(21, 0xee));
}

// A cell one pixel wide is all spacing: nothing is sampled, so the packer
// must not even form an address in the pixel data, which may be empty.
TEST(PackGlyphs, CellsOnePixelWideTouchNoPixelData) {
    FontPicture font(3, 9, 1, 9);
    font.header.char_widths[32] = 5;
    font.header.char_widths[33] = 6;
    font.header.char_widths[34] = 7;
    std::vector<std::uint8_t> glyphs(8, 0xee);
    FontMetrics metrics;
    ASSERT_EQ(pack_glyphs(font.header, metrics, std::span<const std::uint8_t>(), glyphs), 3);
    EXPECT_EQ(hex(glyphs), "05 00 06 00 07 00 ee ee");
}

struct CheckCase {
    const char* name;
    std::function<FontPicture()> make;
    std::size_t pixel_data_size;  // of the picture's data, or fewer bytes
    FontCheck expected;
};

std::ostream& operator<<(std::ostream& out, const CheckCase& c) {
    return out << c.name;
}

// A header only: the picture size is claimed, not drawn.
FontPicture sized(std::uint32_t image_width, std::uint32_t image_height, std::uint32_t cell_width,
                  std::uint32_t cell_height) {
    FontPicture font(0, 0, cell_width, cell_height);
    font.header.image_width = image_width;
    font.header.image_height = image_height;
    return font;
}

// The two-cell font samples data offsets up to 482: the third byte of pixel
// (16, 8), the last sampled pixel of cell 1.
const CheckCase check_cases[] = {
    {"CompleteFont", test::two_cell_font, 486, font_fits},
    {"LastSampledByteIsTheLastByte", test::two_cell_font, 483, font_fits},
    {"OneByteShort", test::two_cell_font, 482, font_short_pixel_data},
    {"NoPixelData", test::two_cell_font, 0, font_short_pixel_data},
    {"ZeroCellWidth", [] { return sized(0, 8, 0, 8); }, 1 << 20, font_bad_cell_size},
    {"ZeroCellHeight", [] { return sized(8, 0, 8, 0); }, 1 << 20, font_bad_cell_size},
    {"CellOf65536Pixels", [] { return sized(256, 256, 256, 256); }, 1 << 20, font_bad_cell_size},
    {"CellAreaPastThirtyTwoBits", [] { return sized(65536, 65536, 65536, 65536); }, 1 << 20, font_bad_cell_size},
    {"CellOf65535Pixels", [] { return sized(255, 257, 255, 257); }, 3 * 65535, font_fits},
    {"NoWholeCellNeedsNoData", [] { return FontPicture(4, 4, 8, 8); }, 0, font_fits},
    {"CellWidthOneNeedsNoData", [] { return FontPicture(3, 9, 1, 9); }, 0, font_fits},
    {"HugePictureClaimedInASmallFile", [] { return sized(0xffffffffu, 0xffffffffu, 8, 8); }, 1 << 20,
     font_short_pixel_data},
};

TEST(FontMetrics, TableSizeIsFormedSignedAndDividedTowardZero) {
    // 32769 cells of 65535 pixels: the product 2147516415 passes 2^31, so it is
    // divided as -2147450881, giving -268431360, which is 4096 in 16 bits
    // (divided unsigned it would give 4095).
    const FontMetrics metrics = font_metrics(sized(255 * 32769, 257, 255, 257).header);
    EXPECT_EQ(metrics.glyph_count, 32769);
    EXPECT_EQ(metrics.table_size, 4096);
    EXPECT_EQ(metrics.bytes_per_glyph, 8192);
}

class CheckFont : public testing::TestWithParam<CheckCase> {};

TEST_P(CheckFont, TellsWhetherThePackerCanTakeIt) {
    const CheckCase& c = GetParam();
    EXPECT_EQ(check_font(c.make().header, c.pixel_data_size), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Fonts, CheckFont, testing::ValuesIn(check_cases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
