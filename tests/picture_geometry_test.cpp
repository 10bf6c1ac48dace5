// Turning and resizing a picture between its reader and the table
// (picture/geometry_step.h), checked against models written here: turns as
// sequences of quarter turns and mirror images, the nearest pixel found by
// search, and the properties resampling must keep.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "picture/geometry_step.h"
#include "picture/resize.h"
#include "models.h"

namespace {

// A picture as the model sees it: 4 bytes a pixel, rows from the top.
struct Pixels {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> rgba;
    const std::uint8_t* at(std::uint32_t x, std::uint32_t y) const { return &rgba[4 * (std::size_t{y} * width + x)]; }
    friend bool operator==(const Pixels&, const Pixels&) = default;
};

Pixels random_pixels(std::uint32_t width, std::uint32_t height, std::uint32_t seed, bool opaque = true) {
    std::mt19937 random(seed);
    Pixels pixels{width, height, std::vector<std::uint8_t>(std::size_t{4} * width * height)};
    for (std::size_t i = 0; i < pixels.rgba.size(); ++i) {
        pixels.rgba[i] = opaque && i % 4 == 3 ? 255 : static_cast<std::uint8_t>(random());
    }
    return pixels;
}

// The model's turn of `pixels`.
Pixels oriented(const Pixels& pixels, std::uint8_t orientation, std::uint32_t rotate = 0, char flip = 0) {
    const model::RgbaPicture turned =
        model::turn_picture(model::RgbaPicture{pixels.width, pixels.height, pixels.rgba}, orientation, rotate, flip);
    return Pixels{turned.width, turned.height, turned.rgba};
}

// What reaches the table: the rows the step hands on, and when.
struct Taken {
    PictureHead head;
    std::vector<std::uint8_t> bytes;
    std::uint32_t rows = 0;
};

// Runs `pixels` through a geometry step as a reader would, in `layout`
// (RGB drops the alpha bytes), and gives what the next sink took.
// `rows_before_finish` tells how many rows it had before the reader was done.
Taken run_step(const Pixels& pixels, const PictureGeometry& geometry, std::uint8_t orientation = 1,
               PixelLayout layout = PixelLayout::Rgba, std::uint32_t* rows_before_finish = nullptr) {
    Taken taken;
    GeometryStep step{geometry, geometry_max_pixels,
                      PictureSink{[&](const PictureHead& head) { taken.head = head; },
                                  [&](std::span<const std::uint8_t> row) {
                                      taken.bytes.insert(taken.bytes.end(), row.begin(), row.end());
                                      ++taken.rows;
                                  }}};
    const PictureSink sink = geometry_sink(step);
    const PictureHead head{pixels.width, pixels.height, layout, orientation};
    EXPECT_EQ(picture_refusal(sink, head), "");
    sink.begin(head);
    const std::size_t pixel_bytes = bytes_per_pixel(layout);
    std::vector<std::uint8_t> row(pixel_bytes * pixels.width);
    for (std::uint32_t y = 0; y < pixels.height; ++y) {
        for (std::uint32_t x = 0; x < pixels.width; ++x)
            std::copy_n(pixels.at(x, y), pixel_bytes, &row[pixel_bytes * x]);
        sink.row(row);
    }
    if (rows_before_finish != nullptr) *rows_before_finish = taken.rows;
    EXPECT_EQ(finish_geometry(step), GeometryResult::Done);
    EXPECT_EQ(taken.rows, taken.head.height);
    EXPECT_EQ(taken.bytes.size(), pixel_bytes * taken.head.width * taken.head.height);
    return taken;
}

Pixels as_pixels(const Taken& taken) {
    return Pixels{taken.head.width, taken.head.height, taken.bytes};
}

// Every EXIF orientation, then every --rotate and --flip on top of it, on a
// picture with no symmetry: the one pass the step makes equals the model's
// sequence of quarter turns and mirror images.
TEST(PictureTurning, FollowsTheOrientationThenRotateThenFlip) {
    const Pixels picture = random_pixels(5, 3, 1);
    for (std::uint8_t orientation = 1; orientation <= 8; ++orientation) {
        for (const std::uint32_t rotate : {0u, 90u, 180u, 270u}) {
            for (const PictureFlip flip : {PictureFlip::None, PictureFlip::Horizontal, PictureFlip::Vertical}) {
                PictureGeometry geometry;
                geometry.rotate = rotate;
                geometry.flip = flip;
                const char flip_letter = flip == PictureFlip::Horizontal ? 'h'
                                         : flip == PictureFlip::Vertical ? 'v'
                                                                         : 0;
                const Pixels expected = oriented(picture, orientation, rotate, flip_letter);
                EXPECT_EQ(as_pixels(run_step(picture, geometry, orientation)), expected)
                    << "orientation " << int{orientation} << ", rotate " << rotate << ", flip "
                    << static_cast<int>(flip);
            }
        }
    }
}

TEST(PictureTurning, TurnsRgbRowsToo) {
    const Pixels picture = random_pixels(4, 3, 2);
    PictureGeometry geometry;
    geometry.rotate = 90;
    const Taken taken = run_step(picture, geometry, 1, PixelLayout::Rgb);
    const Pixels expected = oriented(picture, 1, 90);
    ASSERT_EQ(taken.head.layout, PixelLayout::Rgb);
    for (std::size_t pixel = 0; pixel < std::size_t{taken.head.width} * taken.head.height; ++pixel) {
        for (std::size_t c = 0; c < 3; ++c) EXPECT_EQ(taken.bytes[3 * pixel + c], expected.rgba[4 * pixel + c]);
    }
}

// Nothing to do: each row goes on as the reader gives it, before the reader
// is done, so that the picture is never held whole. Anything to do: the
// picture is gathered first.
TEST(PictureTurning, RowsStreamWhenNothingIsAsked) {
    const Pixels picture = random_pixels(6, 4, 3);
    std::uint32_t early = 0;
    EXPECT_EQ(as_pixels(run_step(picture, PictureGeometry{}, 1, PixelLayout::Rgba, &early)), picture);
    EXPECT_EQ(early, 4u);
    run_step(picture, PictureGeometry{}, 6, PixelLayout::Rgba, &early);
    EXPECT_EQ(early, 0u);
}

// --- Sizes --------------------------------------------------------------------------

PictureGeometry resize(std::uint32_t width, std::uint32_t height, PictureFit fit = PictureFit::Contain,
                       ResizeFilter filter = ResizeFilter::CatmullRom) {
    PictureGeometry geometry;
    geometry.width = width;
    geometry.height = height;
    geometry.fit = fit;
    geometry.filter = filter;
    return geometry;
}

struct SizeCase {
    const char* name;
    std::uint32_t width, height;  // the picture
    PictureGeometry geometry;
    ResizedSize expected;  // scaled w, h, cut x, y, kept w, h
};

const SizeCase size_cases[] = {
    {"NothingAsked", 640, 480, {}, {640, 480, 0, 0, 640, 480}},
    {"WidthOnly", 640, 480, resize(160, 0), {160, 120, 0, 0, 160, 120}},
    {"HeightOnlyRounds", 640, 480, resize(0, 128), {171, 128, 0, 0, 171, 128}},  // 170.67
    {"HalfRoundsUp", 3, 1, resize(0, 3), {9, 3, 0, 0, 9, 3}},
    {"HalfRoundsUpToo", 4, 1, resize(2, 0), {2, 1, 0, 0, 2, 1}},  // 0.5
    {"AtLeastOne", 1000, 1, resize(10, 0), {10, 1, 0, 0, 10, 1}},
    {"LongerThanATable", 1, 70000, resize(2, 0), {2, 140000, 0, 0, 2, 140000}},
    {"ContainByWidth", 640, 480, resize(160, 160), {160, 120, 0, 0, 160, 120}},
    {"ContainByHeight", 480, 640, resize(160, 160), {120, 160, 0, 0, 120, 160}},
    {"ContainEnlarges", 4, 3, resize(100, 100), {100, 75, 0, 0, 100, 75}},
    {"ContainRoundsWithinTheBox", 3, 2, resize(2, 2), {2, 1, 0, 0, 2, 1}},  // 1.33
    {"ContainExactRatio", 320, 240, resize(160, 120), {160, 120, 0, 0, 160, 120}},
    {"CoverCutsTheCentre", 640, 480, resize(160, 160, PictureFit::Cover), {213, 160, 26, 0, 160, 160}},
    {"CoverOddExtraGoesRight", 100, 50, resize(51, 51, PictureFit::Cover), {102, 51, 25, 0, 51, 51}},
    {"CoverOddExtraGoesBottom", 50, 100, resize(51, 51, PictureFit::Cover), {51, 102, 0, 25, 51, 51}},
    {"CoverWithoutScaling", 200, 100, resize(100, 100, PictureFit::Cover), {200, 100, 50, 0, 100, 100}},
    {"Stretch", 640, 480, resize(100, 300, PictureFit::Stretch), {100, 300, 0, 0, 100, 300}},
};

class ResizedSizeTest : public testing::TestWithParam<SizeCase> {};

TEST_P(ResizedSizeTest, FollowsTheRules) {
    const SizeCase& c = GetParam();
    const ResizedSize size = resized_size(c.geometry, c.width, c.height);
    const ResizedSize& e = c.expected;
    EXPECT_EQ((std::vector<std::uint64_t>{size.scaled_width, size.scaled_height, size.cut_x, size.cut_y, size.width,
                                          size.height}),
              (std::vector<std::uint64_t>{e.scaled_width, e.scaled_height, e.cut_x, e.cut_y, e.width, e.height}));
}

INSTANTIATE_TEST_SUITE_P(Sizes, ResizedSizeTest, testing::ValuesIn(size_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// --- The nearest pixel and cover's cut ------------------------------------------------

TEST(NearestFilter, TakesTheSourcePixelUnderEachCentre) {
    const Pixels picture = random_pixels(7, 5, 4, false);
    for (const PictureGeometry& geometry :
         {resize(3, 2, PictureFit::Stretch), resize(16, 11, PictureFit::Stretch), resize(10, 0), resize(0, 13),
          resize(9, 9, PictureFit::Cover), resize(4, 9, PictureFit::Cover), resize(5, 5, PictureFit::Cover),
          resize(7, 5, PictureFit::Stretch)}) {
        PictureGeometry nearest = geometry;
        nearest.filter = ResizeFilter::Nearest;
        const Pixels out = as_pixels(run_step(picture, nearest));
        const ResizedSize size = resized_size(geometry, 7, 5);
        ASSERT_EQ(out.width, size.width);
        ASSERT_EQ(out.height, size.height);
        for (std::uint32_t y = 0; y < out.height; ++y) {
            for (std::uint32_t x = 0; x < out.width; ++x) {
                const std::uint8_t* expected = picture.at(model::nearest_pixel(x + size.cut_x, size.scaled_width, 7),
                                                          model::nearest_pixel(y + size.cut_y, size.scaled_height, 5));
                ASSERT_TRUE(std::equal(expected, expected + 4, out.at(x, y)))
                    << out.width << " x " << out.height << " at " << x << ", " << y;
            }
        }
    }
}

// Resampled, cover's cut is the centre of the whole scaled picture.
TEST(Resampling, CoverKeepsTheCentreOfTheScaledPicture) {
    const Pixels picture = random_pixels(9, 5, 5);
    const PictureGeometry geometry = resize(6, 6, PictureFit::Cover);
    const ResizedSize size = resized_size(geometry, 9, 5);
    ASSERT_EQ(size.scaled_width, 11u);
    ASSERT_EQ(size.cut_x, 2u);
    const Pixels cut = as_pixels(run_step(picture, geometry));
    const Pixels whole = as_pixels(run_step(picture, resize(11, 6, PictureFit::Stretch)));
    for (std::uint32_t y = 0; y < 6; ++y) {
        for (std::uint32_t x = 0; x < 6; ++x) {
            for (int c = 0; c < 4; ++c) EXPECT_NEAR(cut.at(x, y)[c], whole.at(x + 2, y)[c], 1) << x << ", " << y;
        }
    }
}

// --- Resampling ---------------------------------------------------------------------

TEST(Resampling, AFlatPictureStaysExactlyFlat) {
    for (const std::uint8_t alpha : {std::uint8_t{255}, std::uint8_t{128}}) {
        Pixels flat{13, 7, {}};
        for (int i = 0; i < 13 * 7; ++i) flat.rgba.insert(flat.rgba.end(), {37, 201, 90, alpha});
        for (const PictureGeometry& geometry :
             {resize(5, 3, PictureFit::Stretch), resize(40, 0), resize(6, 6, PictureFit::Cover)}) {
            for (const PixelLayout layout : {PixelLayout::Rgba, PixelLayout::Rgb}) {
                if (layout == PixelLayout::Rgb && alpha != 255) continue;
                const Taken taken = run_step(flat, geometry, 1, layout);
                const std::size_t pixel_bytes = bytes_per_pixel(layout);
                for (std::size_t at = 0; at < taken.bytes.size(); ++at) {
                    ASSERT_EQ(taken.bytes[at], flat.rgba[at % pixel_bytes]) << "byte " << at;
                }
            }
        }
    }
}

// Black and white pixels averaged in linear light give the grey that looks
// as bright, about 188, not the 128 of averaging the stored values.
TEST(Resampling, HalvingACheckerboardGivesTheGreyOfLinearLight) {
    Pixels board{32, 32, {}};
    for (std::uint32_t y = 0; y < 32; ++y) {
        for (std::uint32_t x = 0; x < 32; ++x) {
            const std::uint8_t value = (x + y) % 2 == 0 ? 0 : 255;
            board.rgba.insert(board.rgba.end(), {value, value, value, 255});
        }
    }
    const Pixels half = as_pixels(run_step(board, resize(16, 16)));
    for (std::uint32_t y = 2; y < 14; ++y) {
        for (std::uint32_t x = 2; x < 14; ++x) {
            EXPECT_NEAR(half.at(x, y)[0], 188, 2) << x << ", " << y;
            EXPECT_EQ(half.at(x, y)[3], 255);
        }
    }
}

// Fully transparent red beside opaque blue: however it is scaled, no red
// shows once composited (red x alpha), and the edge keeps its blue.
TEST(Resampling, TheColourOfATransparentPixelNeverShows) {
    Pixels picture{8, 6, {}};
    for (std::uint32_t y = 0; y < 6; ++y) {
        for (std::uint32_t x = 0; x < 8; ++x) {
            picture.rgba.insert(picture.rgba.end(), x < 4 ? std::initializer_list<std::uint8_t>{255, 0, 0, 0}
                                                          : std::initializer_list<std::uint8_t>{0, 0, 255, 255});
        }
    }
    for (const PictureGeometry& geometry : {resize(3, 3, PictureFit::Stretch), resize(19, 0), resize(5, 0)}) {
        const Pixels out = as_pixels(run_step(picture, geometry));
        bool some_blue_seen_through = false;
        for (std::size_t at = 0; at < out.rgba.size(); at += 4) {
            EXPECT_LE(out.rgba[at] * out.rgba[at + 3], 255) << "pixel " << at / 4;
            some_blue_seen_through = some_blue_seen_through || (out.rgba[at + 3] > 0 && out.rgba[at + 3] < 255);
        }
        EXPECT_TRUE(some_blue_seen_through);
    }
}

TEST(Resampling, APictureResizedToItsOwnSizeIsUnchanged) {
    const Pixels picture = random_pixels(9, 6, 6, false);
    for (const PictureGeometry& geometry : {resize(9, 6), resize(9, 0), resize(0, 6), resize(9, 6, PictureFit::Stretch),
                                            resize(9, 6, PictureFit::Cover), resize(90, 6)}) {
        EXPECT_EQ(as_pixels(run_step(picture, geometry)), picture);
    }
}

}  // namespace
