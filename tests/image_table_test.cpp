// The image table text, byte for byte, for pictures drawn in code.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "jobs/classic_image_job.h"
#include "image/bmp_image_table.h"
#include "image/image_table.h"
#include "fixtures.h"
#include "run_program.h"

namespace {

struct Rgb {
    std::uint8_t red, green, blue;
};

// A 24-bit image whose rows, from the top, are given.
BmpImagePtr picture(const std::vector<std::vector<Rgb>>& rows) {
    BmpImagePtr image(bmp_new(static_cast<std::uint32_t>(rows[0].size()), static_cast<std::uint32_t>(rows.size()), 24));
    for (std::uint32_t y = 0; y < rows.size(); ++y) {
        for (std::uint32_t x = 0; x < rows[y].size(); ++x) {
            bmp_put_pixel_rgb(image.get(), x, y, rows[y][x].red, rows[y][x].green, rows[y][x].blue);
        }
    }
    return image;
}

BmpImagePtr plain(std::uint32_t width, std::uint32_t height) {
    return BmpImagePtr(bmp_new(width, height, 24));
}

std::string table(const BmpImage& image, std::string_view name) {
    std::string text;
    TextOutput out = text_output_open(string_sink(text));
    write_image_table(image, name, out);
    EXPECT_TRUE(text_output_flush(out));
    return text;
}

std::string opening(const std::string& text) {
    return text.substr(0, text.find(" \\\n"));
}

TEST(ImageTable, TwoByTwo) {
    const auto image = picture({{{255, 0, 0}, {0, 255, 0}}, {{0, 0, 255}, {255, 255, 255}}});
    EXPECT_EQ(table(*image, "pic"),
              "\nconstant pic$ { 0,2,0,2 \\\n"
              ",63,0,0,0,63,0,0,0,63,63,63,63 }\n");
}

TEST(ImageTable, LineBreakAfterEverySixthPixel) {
    const auto image = picture({std::vector<Rgb>(7, {128, 64, 252})});
    EXPECT_EQ(table(*image, "bar"),
              "\nconstant bar$ { 0,1,0,7 \\\n"
              ",32,16,63,32,16,63,32,16,63,32,16,63,32,16,63,32,16,63 \\\n"
              ",32,16,63 }\n");
}

TEST(ImageTable, PixelCountAMultipleOfSixEndsWithAnEmptyLine) {
    const auto image = picture({{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}, {{10, 20, 30}, {40, 50, 60}, {200, 100, 0}}});
    EXPECT_EQ(table(*image, "row"),
              "\nconstant row$ { 0,2,0,3 \\\n"
              ",0,0,0,1,1,1,1,2,2,2,5,7,10,12,15,50,25,0 \\\n"
              " }\n");
}

TEST(ImageTable, ChannelsKeepTheirTopSixBits) {
    const auto image = picture({{{3, 4, 127}, {128, 255, 0}}});
    EXPECT_EQ(table(*image, "c"), "\nconstant c$ { 0,1,0,2 \\\n,0,1,31,32,63,0 }\n");
}

struct FormCase {
    const char* name;
    std::uint32_t width;
    std::uint32_t height;
    const char* opening;
};

std::ostream& operator<<(std::ostream& out, const FormCase& c) {
    return out << c.name;
}

class ImageTableForm : public testing::TestWithParam<FormCase> {};

TEST_P(ImageTableForm, SizeBytesAndPlacement) {
    const FormCase& c = GetParam();
    EXPECT_EQ(opening(table(*plain(c.width, c.height), "img")), c.opening);
}

INSTANTIATE_TEST_SUITE_P(Sizes, ImageTableForm,
                         testing::Values(FormCase{"FifteenThousandValuesArePlain", 100, 50,
                                                  "\nconstant img$ { 0,50,0,100"},
                                         FormCase{"MoreAreFlash", 101, 50, "\nconstant flash img$ { 0,50,0,101"},
                                         FormCase{"HighAndLowBytes", 300, 20, "\nconstant flash img$ { 0,20,1,44"},
                                         FormCase{"LargestSide", 65535, 1, "\nconstant flash img$ { 0,1,255,255"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The pixel lines written value by value, for comparison with the writer.
std::string pixel_lines_value_by_value(const BmpImage& image) {
    std::string text;
    std::uint64_t pixels = 0;
    for (std::uint32_t y = 0; y < image.height; ++y) {
        for (std::uint32_t x = 0; x < image.width; ++x) {
            std::uint8_t red = 0, green = 0, blue = 0;
            bmp_pixel_rgb(&image, x, y, &red, &green, &blue);
            for (const std::uint8_t channel : {red, green, blue}) {
                text += ',';
                text += std::to_string(channel >> 2);
            }
            if (++pixels % 6 == 0) text += " \\\n";
        }
    }
    return text + " }\n";
}

// Rows of every length against lines of 6 pixels: rows that end at each place
// in a line, lines that run over several rows, and one- and two-digit values
// mixed. Written through a block of one byte too, so that every row gets a
// buffer of exactly the room it asks for.
TEST(ImageTable, AnyWidthGivesTheValueByValueText) {
    for (std::uint32_t width = 1; width <= 20; ++width) {
        for (const std::uint32_t height : {1u, 2u, 5u, 7u}) {
            const BmpImagePtr image(bmp_new(width, height, 24));
            for (std::uint32_t y = 0; y < height; ++y) {
                for (std::uint32_t x = 0; x < width; ++x) {
                    const std::uint32_t n = (y * width + x) * 37;
                    bmp_put_pixel_rgb(image.get(), x, y, static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n * 7),
                                      static_cast<std::uint8_t>(255 - n));
                }
            }
            const std::string expected = pixel_lines_value_by_value(*image);
            for (const std::size_t block : {std::size_t{1}, text_output_block}) {
                std::string text;
                TextOutput out = text_output_open(string_sink(text), block);
                write_image_table(*image, "img", out);
                ASSERT_TRUE(text_output_flush(out));
                EXPECT_EQ(text.substr(text.find(" \\\n") + 3), expected)
                    << width << " x " << height << ", block of " << block;
            }
        }
    }
}

TEST(ImageTable, FlashChoiceDoesNotOverflow) {
    EXPECT_FALSE(image_table_in_flash(5000, 1));
    EXPECT_TRUE(image_table_in_flash(5001, 1));
    // 3 x 26755 x 26755 passes 2^31, and 3 x 65536 x 65536 is 0 in 32 bits.
    EXPECT_TRUE(image_table_in_flash(26755, 26755));
    EXPECT_TRUE(image_table_in_flash(65536, 65536));
    EXPECT_TRUE(image_table_in_flash(0xffffffffu, 0xffffffffu));
}

TEST(ImageTable, RefusesImagesItCannotWrite) {
    std::string text;
    TextOutput out = text_output_open(string_sink(text));
    const BmpImagePtr deep(bmp_new(2, 2, 32));
    EXPECT_FALSE(write_image_table(*deep, "deep", out));
    ASSERT_TRUE(text_output_flush(out));
    EXPECT_EQ(text, "");
    BmpImagePtr short_rows(bmp_new(4, 2, 24));
    short_rows->pixels.erase(short_rows->pixels.begin() + 8, short_rows->pixels.end());  // less than a row
    EXPECT_FALSE(write_image_table(*short_rows, "short", out));
}

TEST(ImageTable, NoPixelsGivesTheSizeAndTheClosing) {
    for (const auto& [width, height] : {std::pair{0u, 5u}, std::pair{5u, 0u}}) {
        BmpImage image;
        image.width = width;
        image.height = height;
        image.depth = 24;
        EXPECT_EQ(table(image, "none"),
                  "\nconstant none$ { 0," + std::to_string(height) + ",0," + std::to_string(width) + " \\\n }\n");
    }
}

// Pictures of a million pixels and more go two channels at a time from the
// pair tables; their text is the same as one channel at a time gives, for
// every pair of byte values, rows that end mid-line or at a line's end, and
// through a block of one byte (rows written into exactly their room).
TEST(ImageTable, PairsOfChannelsWriteWhatSingleChannelsWrite) {
    std::mt19937 random(20261213);
    for (const auto& [width, height, block] :
         {std::tuple{1031u, 1018u, text_output_block}, std::tuple{1026u, 1023u, std::size_t{1}}}) {
        std::vector<std::uint8_t> pixels(std::size_t{3} * width * height);
        for (std::uint8_t& byte : pixels) byte = static_cast<std::uint8_t>(random());
        std::string by_pairs;
        std::string by_channels;
        for (const bool pairs : {true, false}) {
            std::string& text = pairs ? by_pairs : by_channels;
            TextOutput out = text_output_open(string_sink(text), block);
            ImageTableWriter table = image_table_begin(out, width, height, "big");
            ASSERT_TRUE(table.by_pairs) << width << " x " << height;
            table.by_pairs = pairs;
            for (std::uint32_t y = 0; y < height; ++y) {
                const std::span<const std::uint8_t> row(pixels.data() + std::size_t{3} * width * y,
                                                        std::size_t{3} * width);
                ASSERT_TRUE(image_table_put_row<ChannelOrder::Rgb>(table, row));
            }
            image_table_end(table);
            ASSERT_TRUE(text_output_flush(out));
        }
        EXPECT_TRUE(by_pairs == by_channels) << width << " x " << height;
        EXPECT_EQ(by_pairs.size(), by_channels.size());
    }
}

}  // namespace
