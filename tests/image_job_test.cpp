// --image on the pictures people have: PNG files of every colour type, bit
// depth, interlacing and transparency, written by the tests with libpng and
// each checked pixel for pixel against what was written; dithering; and the
// mode run as a user would.
#include <gtest/gtest.h>

#include <functional>
#include <span>
#include <string>
#include <vector>

#include "bmp/bmp.h"
#include "fixtures.h"
#include "image/image_table.h"
#include "image/picture_reduction.h"
#include "image/png_reader.h"
#include "libpng_reading.h"
#include "models.h"
#include "run_program.h"

namespace {

using Args = std::vector<std::string>;
namespace fs = std::filesystem;

struct PngCase {
    const char* name;
    int colour_type;
    int bit_depth;
    bool interlaced;
    bool transparency;  // tRNS for grey, RGB and palettes
};

std::ostream& operator<<(std::ostream& out, const PngCase& c) {
    return out << c.name;
}

// A picture of 13 x 11 pixels (rows and columns that end inside a byte at
// every depth, and every Adam7 pass) of samples spread over the whole range.
test::PngContent content_of(const PngCase& c) {
    test::PngContent content;
    content.width = 13;
    content.height = 11;
    content.colour_type = c.colour_type;
    content.bit_depth = c.bit_depth;
    content.interlaced = c.interlaced;
    const std::uint32_t channels = c.colour_type == 0 || c.colour_type == 3 ? 1
                                   : c.colour_type == 4                     ? 2
                                   : c.colour_type == 2                     ? 3
                                                                            : 4;
    const std::uint32_t largest = c.colour_type == 3 ? (1u << std::min(c.bit_depth, 8)) - 1 : (1u << c.bit_depth) - 1;
    std::uint32_t random = 97;
    for (std::uint32_t i = 0; i < content.width * content.height * channels; ++i) {
        random = random * 1103515245u + 12345u;
        content.samples.push_back(static_cast<std::uint16_t>((random >> 8) % (largest + 1)));
    }
    if (c.colour_type == 3) {
        for (std::uint32_t entry = 0; entry <= largest; ++entry) {
            content.palette.push_back({static_cast<std::uint8_t>(entry * 37), static_cast<std::uint8_t>(255 - entry),
                                       static_cast<std::uint8_t>(entry * 7 + 3)});
            if (c.transparency && entry < largest / 2 + 1)
                content.palette_alpha.push_back(static_cast<std::uint8_t>(entry * 60));
        }
    } else if (c.transparency) {
        // The colour of the first pixel is the transparent one.
        content.transparent.assign(content.samples.begin(), content.samples.begin() + (c.colour_type == 0 ? 1 : 3));
    }
    content.gamma_chunk = true;  // to be ignored
    return content;
}

// What each pixel is, from the samples written: 8-bit red, green, blue, alpha.
std::vector<std::uint8_t> expected_rgba(const test::PngContent& content) {
    const int type = content.colour_type;
    const std::uint32_t channels = type == 0 || type == 3 ? 1 : type == 4 ? 2 : type == 2 ? 3 : 4;
    const auto eight_bits = [&content](std::uint32_t sample) {
        return static_cast<std::uint8_t>(content.bit_depth == 16 ? sample >> 8
                                                                 : sample * 255 / ((1u << content.bit_depth) - 1));
    };
    std::vector<std::uint8_t> rgba;
    for (std::uint32_t pixel = 0; pixel < content.width * content.height; ++pixel) {
        const std::uint16_t* s = &content.samples[pixel * channels];
        if (type == 3) {
            const auto& colour = content.palette[s[0]];
            rgba.insert(rgba.end(), colour.begin(), colour.end());
            rgba.push_back(s[0] < content.palette_alpha.size() ? content.palette_alpha[s[0]] : 255);
            continue;
        }
        const bool grey = type == 0 || type == 4;
        for (int c = 0; c < 3; ++c) rgba.push_back(eight_bits(s[grey ? 0 : c]));
        std::uint8_t alpha = type == 4 ? eight_bits(s[1]) : type == 6 ? eight_bits(s[3]) : 255;
        if (!content.transparent.empty() && std::equal(content.transparent.begin(), content.transparent.end(), s))
            alpha = 0;
        rgba.push_back(alpha);
    }
    return rgba;
}

const PngCase png_cases[] = {
    {"Grey1", 0, 1, false, false},          {"Grey2", 0, 2, false, false},
    {"Grey4Interlaced", 0, 4, true, false}, {"Grey8Transparent", 0, 8, false, true},
    {"Grey16", 0, 16, true, true},          {"GreyAlpha8", 4, 8, false, false},
    {"GreyAlpha16", 4, 16, true, false},    {"Rgb8", 2, 8, false, false},
    {"Rgb8Transparent", 2, 8, true, true},  {"Rgb16Transparent", 2, 16, false, true},
    {"Rgba8", 6, 8, true, false},           {"Rgba16", 6, 16, false, false},
    {"Palette1", 3, 1, false, false},       {"Palette2Transparent", 3, 2, true, true},
    {"Palette4", 3, 4, false, true},        {"Palette8Interlaced", 3, 8, true, true},
};

class PngReading : public testing::TestWithParam<PngCase> {};

TEST_P(PngReading, GivesEveryPixelAsWritten) {
    const test::PngContent content = content_of(GetParam());
    const test::Bytes file = test::encode_png(content);
    RgbaPicture picture;
    std::string problem;
    ASSERT_EQ(read_png(file, picture, problem), PngResult::Read) << problem;
    EXPECT_EQ(picture.width, content.width);
    EXPECT_EQ(picture.height, content.height);
    EXPECT_EQ(test::bytes_of(picture.rgba), expected_rgba(content));
    bool transparent = false;
    for (std::size_t at = 3; at < picture.rgba.size(); at += 4) transparent = transparent || picture.rgba[at] != 255;
    EXPECT_EQ(picture.has_alpha, transparent);
    // The plain reading of the tests agrees, and so does libpng's own reading,
    // which the fuzz target checks against (its gAMA chunk of 1.0 is not applied).
    const auto plain = model::read_png(file);
    ASSERT_TRUE(plain.has_value());
    EXPECT_EQ(plain->rgba, expected_rgba(content));
    const model::LibpngReading libpng = model::read_png_with_libpng(file);
    EXPECT_TRUE(model::agrees_with_libpng(libpng, content.width, content.height, expected_rgba(content)))
        << libpng.message;
}

INSTANTIATE_TEST_SUITE_P(Pictures, PngReading, testing::ValuesIn(png_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// A whole picture through the row reduction, as --image reduces it row by
// row: red, green and blue of each pixel, rows from the top.
struct ReducedPicture {
    std::uint32_t width = 0;
    std::vector<std::uint8_t> rgb;
    std::span<const std::uint8_t> row(std::uint32_t y) const {
        return std::span(rgb).subspan(std::size_t{3} * width * y, std::size_t{3} * width);
    }
};

ReducedPicture reduce(const RgbaPicture& picture, Rgb background, bool dither) {
    PictureReduction reduction =
        start_reduction(PictureHead{picture.width, picture.height, PixelLayout::Rgba}, background, dither);
    ReducedPicture reduced{picture.width, {}};
    const std::size_t row_bytes = std::size_t{4} * picture.width;
    for (std::uint32_t y = 0; y < picture.height; ++y) {
        const std::span<const std::uint8_t> row =
            reduce_row(reduction, std::span(picture.rgba).subspan(row_bytes * y, row_bytes));
        reduced.rgb.insert(reduced.rgb.end(), row.begin(), row.end());
    }
    return reduced;
}

TEST(PictureReduction, TransparencyIsCompositedOverTheBackground) {
    EXPECT_EQ(composite(200, 255, 7), 200);
    EXPECT_EQ(composite(200, 0, 7), 7);
    EXPECT_EQ(composite(255, 128, 0), 128);  // (255 x 128 + 127) / 255
    EXPECT_EQ(composite(0, 128, 255), 127);  // (255 x 127 + 127) / 255
    RgbaPicture picture;
    picture.width = 2;
    picture.height = 1;
    picture.rgba = {10, 20, 30, 255, 10, 20, 30, 0};
    EXPECT_EQ(reduce(picture, Rgb{1, 2, 3}, false).rgb, (std::vector<std::uint8_t>{10, 20, 30, 1, 2, 3}));
    // Rows without alpha are opaque.
    PictureReduction reduction = start_reduction(PictureHead{2, 1, PixelLayout::Rgb}, Rgb{1, 2, 3}, false);
    const std::vector<std::uint8_t> rgb = {10, 20, 30, 40, 50, 60};
    EXPECT_EQ(test::bytes_of(reduce_row(reduction, rgb)), (test::Bytes{10, 20, 30, 40, 50, 60}));
}

// The mean of the values each level stands for, over a block of a dithered
// picture.
double block_mean(const ReducedPicture& table, std::uint32_t x0, std::uint32_t y0, std::uint32_t size, int channel) {
    double sum = 0;
    for (std::uint32_t y = y0; y < y0 + size; ++y) {
        for (std::uint32_t x = x0; x < x0 + size; ++x)
            sum += channel_from_6_bits(table.row(y)[3 * x + static_cast<std::uint32_t>(channel)] >> 2);
    }
    return sum / (size * size);
}

RgbaPicture filled(std::uint32_t width, std::uint32_t height,
                   const std::function<Rgb(std::uint32_t, std::uint32_t)>& at) {
    RgbaPicture picture;
    picture.width = width;
    picture.height = height;
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            const Rgb colour = at(x, y);
            for (const std::uint8_t c : {colour.red, colour.green, colour.blue, std::uint8_t{255}})
                picture.rgba.push_back(c);
        }
    }
    return picture;
}

// Flat areas of colours between the device's levels keep their mean within
// one 8-bit step.
TEST(PictureReduction, DitheringKeepsTheMeanOfAFlatArea) {
    const Rgb colours[] = {{37, 130, 201}, {2, 254, 129}, {66, 67, 190}};
    for (const Rgb colour : colours) {
        const ReducedPicture table = reduce(filled(64, 64, [colour](auto, auto) { return colour; }), Rgb{}, true);
        const std::uint8_t wanted[] = {colour.red, colour.green, colour.blue};
        for (int channel = 0; channel < 3; ++channel) {
            EXPECT_NEAR(block_mean(table, 0, 0, 64, channel), wanted[channel], 1.0)
                << "channel " << channel << " of " << int(wanted[channel]);
        }
    }
}

// A slow gradient, 100 to 125 across 1024 pixels, is 7 flat bands when each
// channel is only cut to 6 bits; dithered, every 16 x 16 block keeps the mean
// of its stretch of the gradient.
TEST(PictureReduction, DitheringShowsASmoothGradientWithoutBands) {
    const auto gradient = [](std::uint32_t x, std::uint32_t) {
        const auto value = static_cast<std::uint8_t>(100 + x * 25 / 1023);
        return Rgb{value, value, value};
    };
    const ReducedPicture dithered = reduce(filled(1024, 32, gradient), Rgb{}, true);
    const ReducedPicture plain = reduce(filled(1024, 32, gradient), Rgb{}, false);
    double worst_dithered = 0;
    double worst_plain = 0;
    for (std::uint32_t x0 = 0; x0 + 16 <= 1024; x0 += 16) {
        double source = 0;
        for (std::uint32_t x = x0; x < x0 + 16; ++x) source += gradient(x, 0).red;
        source /= 16;
        worst_dithered = std::max(worst_dithered, std::abs(block_mean(dithered, x0, 16, 16, 0) - source));
        worst_plain = std::max(worst_plain, std::abs(channel_from_6_bits(plain.row(16)[3 * x0] >> 2) - source));
    }
    EXPECT_LT(worst_dithered, 1.0);
    EXPECT_GT(worst_plain, 2.0);  // the bands the dithering removes
}

// A picture of red, green and blue, through the reduction in `layout`.
ReducedPicture reduce_opaque(const model::Picture& picture, PixelLayout layout, bool dither) {
    PictureReduction reduction = start_reduction(PictureHead{picture.width, picture.height, layout}, Rgb{}, dither);
    ReducedPicture reduced{picture.width, {}};
    std::vector<std::uint8_t> row;
    for (std::uint32_t y = 0; y < picture.height; ++y) {
        row.clear();
        for (std::uint32_t x = 0; x < picture.width; ++x) {
            const std::uint8_t* rgb = &picture.rgb[3 * (std::size_t{y} * picture.width + x)];
            if (layout == PixelLayout::Bgr) {
                row.insert(row.end(), {rgb[2], rgb[1], rgb[0]});
            } else {
                row.insert(row.end(), rgb, rgb + 3);
                if (layout == PixelLayout::Rgba) row.push_back(255);
            }
        }
        const std::span<const std::uint8_t> out = reduce_row(reduction, row);
        reduced.rgb.insert(reduced.rgb.end(), out.begin(), out.end());
    }
    return reduced;
}

model::Picture drawn(std::uint32_t width, std::uint32_t height,
                     const std::function<std::uint8_t(std::uint32_t, std::uint32_t, std::uint32_t)>& channel) {
    model::Picture picture{width, height, {}};
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            for (std::uint32_t c = 0; c < 3; ++c) picture.rgb.push_back(channel(x, y, c));
        }
    }
    return picture;
}

// The dithering is the textbook's diffusion to the last level, whatever the
// layout of the rows: on noise, and on the pictures that push the errors
// furthest (black, white and values just inside them, where the wanted value
// leaves the levels' range; a checkerboard of the two ends; every tie between
// two levels). Undithered, opaque rows are only reordered.
TEST(PictureReduction, DitheringIsTheTextbookDiffusionInEveryLayout) {
    std::uint64_t seed = 0x5eed;
    const auto noise = [&seed](std::uint32_t, std::uint32_t, std::uint32_t) {
        seed = seed * 6364136223846793005u + 1442695040888963407u;
        return static_cast<std::uint8_t>(seed >> 56);
    };
    const model::Picture pictures[] = {
        drawn(97, 23, noise),
        drawn(31, 9, [](auto, auto, auto) { return std::uint8_t{0}; }),
        drawn(31, 9, [](auto, auto, auto) { return std::uint8_t{255}; }),
        drawn(33, 11, [](std::uint32_t x, std::uint32_t y, auto) { return std::uint8_t((x + y) % 2 ? 255 : 0); }),
        drawn(40, 12,
              [](std::uint32_t x, auto, std::uint32_t c) { return std::uint8_t(c == 1 ? x % 3 : 252 + x % 4); }),
        // Every value from 0 to 255 across the rows, each channel shifted.
        drawn(256, 6,
              [](std::uint32_t x, std::uint32_t y, std::uint32_t c) { return std::uint8_t(x + y * 7 + c * 85); }),
        drawn(1, 17, noise),
    };
    for (const model::Picture& picture : pictures) {
        const model::Picture expected = model::floyd_steinberg(picture);
        for (const PixelLayout layout : {PixelLayout::Rgb, PixelLayout::Bgr, PixelLayout::Rgba}) {
            EXPECT_EQ(reduce_opaque(picture, layout, true).rgb, expected.rgb)
                << picture.width << " x " << picture.height << ", layout " << int(layout);
            EXPECT_EQ(reduce_opaque(picture, layout, false).rgb, picture.rgb);
        }
    }
}

// --- As a user runs it -----------------------------------------------------------

TEST(ImageMode, APngWithTransparencyBecomesItsTable) {
    test::PngContent content = content_of({"Rgba8", 6, 8, false, false});
    test::TempDir dir;
    test::write_file(dir / "logo.png", test::encode_png(content));
    const test::RunResult result = test::run_basconst({"--image", "logo.png", "--background", "FF8000"}, dir.path);
    ASSERT_EQ(result.status, 0) << result.errors;
    EXPECT_EQ(result.errors,
              "basconst: logo.png: PNG, 13 x 11 pixels, transparency over FF8000\n"
              "basconst: logo.png: wrote logo.bas (constant logo$, a plain constant)\n");
    ImageTableContents table;
    TableError error;
    ASSERT_TRUE(read_image_table(test::read_file(dir / "logo.bas"), table, error)) << error.reason;
    const std::vector<std::uint8_t> rgba = expected_rgba(content);
    const std::uint8_t background[] = {0xff, 0x80, 0x00};
    for (std::size_t pixel = 0; pixel < rgba.size() / 4; ++pixel) {
        for (std::size_t c = 0; c < 3; ++c) {
            EXPECT_EQ(table.values[3 * pixel + c],
                      composite(rgba[4 * pixel + c], rgba[4 * pixel + 3], background[c]) >> 2);
        }
    }
}

// The README's pictures of the sample logo are what the program makes of it.
TEST(ImageMode, TheReadmesLogoPicturesAreThePreviewsOfTheSample) {
    test::TempDir dir;
    fs::copy_file(BASCONST_SOURCE_DIR "/examples/sample_logo.png", dir / "sample_logo.png");
    for (const std::string kind : {"plain", "dithered"}) {
        Args arguments = {"--image", "sample_logo.png",       "--background", "FFFFFF",
                          "-o",      "logo_" + kind + ".bas", "--name",       "logo"};
        if (kind == "dithered") arguments.push_back("--dither");
        ASSERT_EQ(test::run_basconst(arguments, dir.path).status, 0);
        ASSERT_EQ(test::run_basconst({"--preview", "logo_" + kind + ".bas", "--scale", "3"}, dir.path).status, 0);
        EXPECT_EQ(test::read_file(dir / ("logo_" + kind + ".png")),
                  test::read_file(std::string(BASCONST_SOURCE_DIR "/docs/images/logo_") + kind + ".png"));
    }
}

// The README's picture of the sample photo is what `make demo` makes of it:
// cut to the device's 160 x 128 screen and dithered.
TEST(ImageMode, TheReadmesPhotoPictureIsThePreviewOfTheSample) {
    test::TempDir dir;
    fs::copy_file(BASCONST_SOURCE_DIR "/examples/sample_photo.jpg", dir / "sample_photo.jpg");
    const test::RunResult made = test::run_basconst(
        {"--image", "sample_photo.jpg", "--resize", "160x128", "--fit", "cover", "--dither"}, dir.path);
    ASSERT_EQ(made.status, 0) << made.errors;
    EXPECT_EQ(made.errors,
              "basconst: sample_photo.jpg: JPEG, 640 x 480 pixels, resized to 160 x 128 pixels, dithered\n"
              "basconst: sample_photo.jpg: wrote sample_photo.bas (constant sample_photo$, in flash memory)\n");
    ASSERT_EQ(test::run_basconst({"--preview", "sample_photo.bas", "--scale", "2"}, dir.path).status, 0);
    EXPECT_EQ(test::read_file(dir / "sample_photo.png"),
              test::read_file(BASCONST_SOURCE_DIR "/docs/images/sample_photo.png"));
}

// The same picture as a 24-bit BMP through -b and through --image: the same
// table, byte for byte, apart from the name; and a 124-byte-header BMP with
// real alpha composited over the background.
TEST(ImageMode, ATwentyFourBitBmpGivesTheTableOfDashB) {
    test::TempDir dir;
    fs::copy_file(BASCONST_SOURCE_DIR "/examples/sample_image.bmp", dir / "card.bmp");
    ASSERT_EQ(test::run_basconst({"-b", "card"}, dir.path).status, 0);
    const std::string classic = test::read_file(dir / "card.bas");
    fs::rename(dir / "card.bas", dir / "classic.bas");
    const test::RunResult result = test::run_basconst({"--image", "card.bmp"}, dir.path);
    ASSERT_EQ(result.status, 0) << result.errors;
    EXPECT_EQ(test::read_file(dir / "card.bas"), classic);
}

TEST(ImageMode, ABmpWithAlphaIsCompositedOverTheBackground) {
    test::RgbaPicture picture{
        3,
        2,
        {{255, 0, 0, 255}, {0, 255, 0, 128}, {0, 0, 255, 0}, {10, 20, 30, 255}, {200, 100, 50, 64}, {1, 2, 3, 192}}};
    const test::TestBmpVariant file =
        test::encode_bmp(picture, {124, 32, 3, false, {0xff0000, 0xff00, 0xff, 0xff000000}, {}});
    test::TempDir dir;
    test::write_file(dir / "alpha.bmp", file.bytes());
    const test::RunResult result = test::run_basconst({"--image", "alpha.bmp", "--background", "406080"}, dir.path);
    ASSERT_EQ(result.status, 0) << result.errors;
    EXPECT_EQ(result.errors.substr(0, 60), "basconst: alpha.bmp: BMP, 3 x 2 pixels, transparency over 40");
    ImageTableContents table;
    TableError error;
    ASSERT_TRUE(read_image_table(test::read_file(dir / "alpha.bas"), table, error)) << error.reason;
    const std::uint8_t background[] = {0x40, 0x60, 0x80};
    for (std::size_t pixel = 0; pixel < 6; ++pixel) {
        const test::Rgba& p = picture.pixels[pixel];
        const std::uint8_t channels[] = {p.red, p.green, p.blue};
        for (std::size_t c = 0; c < 3; ++c) {
            EXPECT_EQ(table.values[3 * pixel + c], composite(channels[c], p.alpha, background[c]) >> 2);
        }
    }
}

struct PictureRefusal {
    const char* name;
    test::Bytes (*file)();
    const char* message;  // the start of what follows "basconst: FILE: "
};

std::ostream& operator<<(std::ostream& out, const PictureRefusal& c) {
    return out << c.name;
}

test::Bytes good_png() {
    return test::encode_png(content_of({"Rgb8", 2, 8, false, false}));
}

const PictureRefusal picture_refusals[] = {
    {"Garbage", [] { return test::Bytes(300, 'x'); },
     "not a picture basconst reads: it reads PNG, BMP, JPEG, GIF and WebP files"},
    {"BmpCutShort",
     [] {
         test::Bytes file = test::bmp_file(5, 4, 24).bytes();
         file.resize(70);
         return file;
     },
     "not a BMP picture basconst can read: "},
    {"BmpRleRunPastItsRow",
     [] {
         test::TestBmp file = test::bmp_file(4, 1, 8);
         file.compression = 1;
         file.pixels = {5, 1, 0, 1};  // 5 pixels of a row of 4, then the end of the bitmap
         file.image_size = 4;
         return file.bytes();
     },
     "not a BMP picture basconst can read: RLE8 run"},
    {"PngCutShort",
     [] {
         test::Bytes file = good_png();
         file.resize(file.size() / 2);
         return file;
     },
     "not a PNG picture basconst can read: libpng: "},
    {"PngCorrupt",
     [] {
         test::Bytes file = good_png();
         file[40] ^= 0x55;  // inside the compressed data: its CRC fails
         return file;
     },
     "not a PNG picture basconst can read: libpng: "},
    {"PngWiderThanTheTable",
     [] {
         test::PngContent content;
         content.width = 65536;
         content.colour_type = 0;
         content.bit_depth = 1;
         return test::encode_png(content);
     },
     "not a PNG picture basconst can read: the picture is 65536 x 1 pixels; a table holds at most 65,535 a side"},
    {"PngClaimingMoreThanItHolds",
     [] {
         test::Bytes file = good_png();
         // Width 13 made 60,000 in IHDR, its CRC made to fit: 180 kB of rows
         // that a file of a few hundred bytes cannot hold.
         file[16 + 2] = 0xea;
         file[16 + 3] = 0x60;
         const std::uint32_t crc = model::png_chunk_crc(std::span(file).subspan(12, 17));
         for (std::size_t i = 0; i < 4; ++i) file[29 + i] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
         return file;
     },
     "not a PNG picture basconst can read: the header claims 60000 x 11 pixels, more than the file's"},
};

class PictureRefusalTest : public testing::TestWithParam<PictureRefusal> {};

TEST_P(PictureRefusalTest, HasItsMessageAndWritesNothing) {
    test::TempDir dir;
    test::write_file(dir / "pic.png", GetParam().file());
    const test::RunResult result = test::run_basconst({"--image", "pic.png"}, dir.path);
    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(result.errors.starts_with("basconst: pic.png: " + std::string(GetParam().message))) << result.errors;
    EXPECT_EQ(test::folder_entries(dir.path), Args{"pic.png"});
}

INSTANTIATE_TEST_SUITE_P(ImageMode, PictureRefusalTest, testing::ValuesIn(picture_refusals),
                         [](const auto& info) { return std::string(info.param.name); });

// A chunk of `type` and `data`, its length stated as `length`.
void append_chunk(test::Bytes& file, const char* type, const test::Bytes& data, std::uint32_t length) {
    for (int shift = 24; shift >= 0; shift -= 8) file.push_back(static_cast<std::uint8_t>(length >> shift));
    test::Bytes type_and_data(type, type + 4);
    type_and_data.insert(type_and_data.end(), data.begin(), data.end());
    file.insert(file.end(), type_and_data.begin(), type_and_data.end());
    const std::uint32_t crc = model::png_chunk_crc(type_and_data);
    for (int shift = 24; shift >= 0; shift -= 8) file.push_back(static_cast<std::uint8_t>(crc >> shift));
}

// The signature and IHDR of `png` with a chunk of `type` after them, which
// claims 0x7ffffff0 bytes and holds 16: 57 bytes, as libpng's own crasher
// files are.
test::Bytes claiming_chunk_after_header(const test::Bytes& png, const char* type) {
    test::Bytes file(png.begin(), png.begin() + 33);
    append_chunk(file, type, test::Bytes(16, 'x'), 0x7ffffff0);
    file.resize(file.size() - 4);  // the data end before the claim, and no CRC
    return file;
}

// Each chunk libpng knows and allocates for, an unknown one, and the image
// data: libpng warns that the chunk is too large, and used to go on to
// allocate and clear the claimed 2 GB (and take seconds) before finding the
// file short. Now the chunks the converter does not use are passed over
// unstored, and the claim costs nothing.
class PngChunkClaim : public testing::TestWithParam<const char*> {};

TEST_P(PngChunkClaim, IsRefusedWithoutAllocatingForIt) {
    test::TempDir dir;
    const test::Bytes file = claiming_chunk_after_header(good_png(), GetParam());
    ASSERT_EQ(file.size(), 57u);
    test::write_file(dir / "pic.png", file);
    const test::RunResult result = test::run_basconst({"--image", "pic.png"}, dir.path);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(
        result.errors,
        "basconst: pic.png: not a PNG picture basconst can read: libpng: the file ends before its picture does\n");
    // The program takes a few megabytes, tens under the sanitizers.
    EXPECT_LT(result.peak_memory, std::uint64_t{128} << 20);
    EXPECT_EQ(test::folder_entries(dir.path), Args{"pic.png"});
}

INSTANTIATE_TEST_SUITE_P(ImageMode, PngChunkClaim,
                         testing::Values("tEXt", "zTXt", "iTXt", "iCCP", "pCAL", "sCAL", "sPLT", "eXIf", "juNk",
                                         "IDAT"),
                         [](const auto& info) { return std::string(info.param); });

// Passing chunks over loses nothing: a text chunk larger than libpng keeps by
// default (8 MB) changes nothing in the table.
TEST(ImageMode, ALargeTextChunkIsPassedOver) {
    test::TempDir dir;
    const test::Bytes plain = good_png();
    test::Bytes with_text(plain.begin(), plain.begin() + 33);
    test::Bytes text(9'000'000, 'x');
    text[7] = 0;  // keyword "xxxxxxx", then the text
    append_chunk(with_text, "tEXt", text, static_cast<std::uint32_t>(text.size()));
    with_text.insert(with_text.end(), plain.begin() + 33, plain.end());
    test::write_file(dir / "plain.png", plain);
    test::write_file(dir / "text.png", with_text);
    ASSERT_EQ(test::run_basconst({"--image", "plain.png", "--name", "pic"}, dir.path).status, 0);
    ASSERT_EQ(test::run_basconst({"--image", "text.png", "--name", "pic"}, dir.path).status, 0);
    EXPECT_EQ(test::read_file(dir / "text.bas"), test::read_file(dir / "plain.bas"));
}

}  // namespace
