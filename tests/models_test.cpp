// The independent readings that the fuzz targets trust, on the worked examples
// whose bytes are known by hand.
#include <gtest/gtest.h>

#include "fixtures.h"
#include "libpng_reading.h"
#include "models.h"
#include "run_program.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(Models, TheTinyFontPacksAndParsesToItsWorkedBytes) {
    const model::FontReading font = model::pack_font(test::two_cell_font().file());
    ASSERT_TRUE(font.valid);
    const Bytes records = {0x07, 0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01, 0x00, 0x00,
                           0x08, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x00};
    EXPECT_EQ(font.records, records);
    EXPECT_EQ(font.table_header, (std::array<std::uint8_t, 9>{0x08, 0x09, 0x03, 0x09, 0x0b, 0x00, 0x00, 0x14, 0x00}));

    const auto parsed = model::parse_font_table(test::tiny_font_table, "tiny");
    ASSERT_TRUE(parsed.has_value());
    Bytes expected(font.table_header.begin(), font.table_header.end());
    expected.insert(expected.end(), records.begin(), records.end());
    expected.resize(expected.size() + 11, 0);  // the closing zero record
    EXPECT_EQ(*parsed, expected);
    EXPECT_FALSE(model::parse_font_table(test::tiny_font_table, "tin").has_value());
    EXPECT_FALSE(model::parse_font_table(test::tiny_font_table.substr(1), "tiny").has_value());
}

TEST(Models, APixelOutsideTheFileMakesTheFontInvalid) {
    const Bytes file = test::two_cell_font().file();
    // The last sampled byte is the third byte of pixel (16, 8).
    const std::size_t last_sample = 276 + 3 * (8 * 18 + 16) + 2;
    EXPECT_TRUE(model::pack_font(std::span(file).first(last_sample + 1)).valid);
    EXPECT_FALSE(model::pack_font(std::span(file).first(last_sample)).valid);
}

TEST(Models, BmpRowsLieAtThePaddedStride) {
    test::TestBmp file = test::bmp_file(3, 2, 24);
    file.image_size = 30;
    file.pixels.resize(30);
    const model::BmpReading reading = model::read_bmp(file.bytes());
    EXPECT_EQ(reading.status, 0);
    EXPECT_EQ(reading.stride, 12u);
    EXPECT_EQ(reading.pixel_start, 54u);
    file.image_size = 18;
    EXPECT_EQ(model::read_bmp(file.bytes()).status, 6);
    file.info_size = 108;
    EXPECT_EQ(model::read_bmp(file.bytes()).status, 5);
}

// A chunk that claims more than the file holds would have libpng allocate
// the claim (up to 2 GB) before it finds the file short: such a file is not
// given to it, and the fuzz target judges the converter alone on it.
TEST(Models, LibpngIsNotGivenAChunkThatClaimsMoreThanTheFile) {
    test::PngContent content;
    content.samples = {1, 2, 3};
    const Bytes file = test::encode_png(content);
    ASSERT_TRUE(model::read_png_with_libpng(file).read);
    Bytes claiming = file;
    const Bytes chunk = {0x7f, 0xff, 0xff, 0xf0, 'i', 'T', 'X', 't', 'k', 0, 0, 0, 0, 0, 0, 0};
    claiming.insert(claiming.begin() + 33, chunk.begin(), chunk.end());  // after IHDR
    const model::LibpngReading reading = model::read_png_with_libpng(claiming);
    EXPECT_FALSE(reading.judged);
    EXPECT_FALSE(reading.read);
}

}  // namespace
