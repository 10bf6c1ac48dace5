// The packer on small fonts drawn in code: metrics, the records byte for byte,
// which character codes get a record, and which fonts it refuses.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

#include "fixtures.h"
#include "font/glyph_packer.h"
#include "models.h"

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

struct Packing {
    FontMetrics metrics;
    int packed = -1;      // -1: refused
    std::string records;  // the packed records, as hex bytes
};

Packing pack(const FontPicture& picture) {
    Packing result;
    PackedFont font;
    if (pack_font(picture.file(), font) != PackResult::Packed) return result;
    result.metrics = font.layout.metrics;
    result.packed = static_cast<int>(font.layout.packed.count);
    result.records =
        hex(std::span(font.glyphs).first(std::size_t{font.layout.packed.count} * result.metrics.bytes_per_glyph));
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
         EXPECT_EQ(m.cell_count, 2);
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
         EXPECT_EQ(m.cell_count, 200);
         EXPECT_EQ(m.max_width, 128);  // the scan reads entries 0 to 128
         EXPECT_EQ(m.min_width, 0);
     }},
    {"FirstChar100With120Cells", [] { return grid(12, 10, 8, 100); }, 29, ""},
    {"FirstChar100With50Cells", [] { return grid(10, 5, 8, 100); }, 0, "",
     [](const FontMetrics& m) {
         EXPECT_EQ(m.cell_count, 50);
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
         EXPECT_EQ(m.cell_count, 0);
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
    const Packing result = pack(c.make());
    EXPECT_EQ(result.packed, c.packed);
    if (!c.records.empty()) {
        EXPECT_EQ(result.records, c.records);
    }
    c.check_metrics(result.metrics);
}

INSTANTIATE_TEST_SUITE_P(Fonts, PackGlyphs, testing::ValuesIn(pack_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// Every cell width from 2 to 20 (1 to 19 sampled pixels a row: rows shorter
// and longer than a byte, ending anywhere in one) and heights from 1 to 10,
// three cells a row and two rows of cells, pixels at random (any value in the
// third byte, noise in the other two), against packing pixel by pixel
// (tests/models).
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
            const test::Bytes file = font.file();
            PackedFont packed;
            ASSERT_EQ(pack_font(file, packed), PackResult::Packed);
            ASSERT_EQ(packed.layout.packed.count, 6u);
            const model::FontReading reading = model::pack_font(file);
            ASSERT_TRUE(reading.valid);
            EXPECT_EQ(hex(std::span(packed.glyphs).first(reading.records.size())), hex(reading.records))
                << cell_width << " x " << cell_height;
        }
    }
}

TEST(PackGlyphs, RecordsCarryTheWidthOfTheirOwnCode) {
    PackedFont packed;
    ASSERT_EQ(pack_font(grid(20, 10, 8, 32).file(), packed), PackResult::Packed);
    ASSERT_EQ(packed.layout.packed.count, 97u);
    EXPECT_EQ(packed.glyphs[0], 32);
    EXPECT_EQ(packed.glyphs[96 * 8], 128);
}

TEST(PackGlyphs, RecordsAfterThePackedOnesAreZero) {
    PackedFont packed;
    ASSERT_EQ(pack_font(test::two_cell_font().file(), packed), PackResult::Packed);
    ASSERT_EQ(packed.layout.record_count, 3u);
    EXPECT_EQ(hex(std::span(packed.glyphs).subspan(22)), "00 00 00 00 00 00 00 00 00 00 00");
}

// A cell one pixel wide is all spacing: nothing is sampled, so the packer
// must not even form an address in the pixel data, which may be empty.
TEST(PackGlyphs, CellsOnePixelWideTouchNoPixelData) {
    FontPicture font(3, 9, 1, 9);
    font.header.char_widths[32] = 5;
    font.header.char_widths[33] = 6;
    font.header.char_widths[34] = 7;
    PackedFont packed;
    ASSERT_EQ(pack_font(font_layout(font.header), std::span<const std::uint8_t>(), packed), PackResult::Packed);
    EXPECT_EQ(hex(packed.glyphs), "05 00 06 00 07 00 00 00");
}

// What pack_font makes of a font: packed, refused for its cell size, or
// refused because the pixel data end before a sampled byte.
enum class Verdict { Packed, BadCellSize, ShortPixelData };

struct CheckCase {
    const char* name;
    std::function<FontPicture()> make;
    std::size_t pixel_data_size;  // of the picture's data, or fewer bytes
    Verdict expected;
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
    {"CompleteFont", test::two_cell_font, 486, Verdict::Packed},
    {"LastSampledByteIsTheLastByte", test::two_cell_font, 483, Verdict::Packed},
    {"OneByteShort", test::two_cell_font, 482, Verdict::ShortPixelData},
    {"NoPixelData", test::two_cell_font, 0, Verdict::ShortPixelData},
    {"ZeroCellWidth", [] { return sized(0, 8, 0, 8); }, 1 << 20, Verdict::BadCellSize},
    {"ZeroCellHeight", [] { return sized(8, 0, 8, 0); }, 1 << 20, Verdict::BadCellSize},
    {"CellOf65536Pixels", [] { return sized(256, 256, 256, 256); }, 1 << 20, Verdict::BadCellSize},
    {"CellAreaPastThirtyTwoBits", [] { return sized(65536, 65536, 65536, 65536); }, 1 << 20, Verdict::BadCellSize},
    {"CellOf65535Pixels", [] { return sized(255, 257, 255, 257); }, 3 * 65535, Verdict::Packed},
    {"NoWholeCellNeedsNoData", [] { return FontPicture(4, 4, 8, 8); }, 0, Verdict::Packed},
    {"CellWidthOneNeedsNoData", [] { return FontPicture(3, 9, 1, 9); }, 0, Verdict::Packed},
    {"HugePictureClaimedInASmallFile", [] { return sized(0xffffffffu, 0xffffffffu, 8, 8); }, 1 << 20,
     Verdict::ShortPixelData},
};

TEST(FontMetrics, TableSizeIsFormedSignedAndDividedTowardZero) {
    // 32769 cells of 65535 pixels: the product 2147516415 passes 2^31, so it is
    // divided as -2147450881, giving -268431360, which is 4096 in 16 bits
    // (divided unsigned it would give 4095).
    const FontMetrics metrics = font_layout(sized(255 * 32769, 257, 255, 257).header).metrics;
    EXPECT_EQ(metrics.cell_count, 32769);
    EXPECT_EQ(metrics.table_size, 4096);
    EXPECT_EQ(metrics.bytes_per_glyph, 8192);
}

class CheckFont : public testing::TestWithParam<CheckCase> {};

TEST_P(CheckFont, TellsWhetherThePackerCanTakeIt) {
    const CheckCase& c = GetParam();
    const FontLayout layout = font_layout(c.make().header);
    const std::vector<std::uint8_t> pixel_data(c.pixel_data_size, 0);
    PackedFont font;
    EXPECT_EQ(pack_font(layout, pixel_data, font),
              c.expected == Verdict::Packed ? PackResult::Packed : PackResult::InvalidFont);
    EXPECT_EQ(layout.cell_size_fits, c.expected != Verdict::BadCellSize);
}

INSTANTIATE_TEST_SUITE_P(Fonts, CheckFont, testing::ValuesIn(check_cases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
