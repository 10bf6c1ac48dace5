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

Pixels mirrored(const Pixels& in) {
    Pixels out{in.width, in.height, {}};
    for (std::uint32_t y = 0; y < in.height; ++y) {
        for (std::uint32_t x = 0; x < in.width; ++x) {
            out.rgba.insert(out.rgba.end(), in.at(in.width - 1 - x, y), in.at(in.width - 1 - x, y) + 4);
        }
    }
    return out;
}

// A quarter turn clockwise: the left column, read from the bottom, becomes
// the top row.
Pixels turned_clockwise(const Pixels& in) {
    Pixels out{in.height, in.width, {}};
    for (std::uint32_t y = 0; y < out.height; ++y) {
        for (std::uint32_t x = 0; x < out.width; ++x) {
            out.rgba.insert(out.rgba.end(), in.at(y, in.height - 1 - x), in.at(y, in.height - 1 - x) + 4);
        }
    }
    return out;
}

Pixels turned(Pixels pixels, int quarters) {
    for (int i = 0; i < quarters; ++i) pixels = turned_clockwise(pixels);
    return pixels;
}

// The EXIF orientations as the standard words them.
Pixels oriented(const Pixels& in, std::uint8_t orientation) {
    switch (orientation) {
        case 2:
            return mirrored(in);
        case 3:
            return turned(in, 2);
        case 4:
            return mirrored(turned(in, 2));
        case 5:
            return turned(mirrored(in), 3);
        case 6:
            return turned(in, 1);
        case 7:
            return turned(mirrored(in), 1);
        case 8:
            return turned(in, 3);
        default:
            return in;
    }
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
        for (std::uint32_t x = 0; x < pixels.width; ++x) std::copy_n(pixels.at(x, y), pixel_bytes, &row[pixel_bytes * x]);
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
                Pixels expected = turned(oriented(picture, orientation), static_cast<int>(rotate / 90));
                if (flip == PictureFlip::Horizontal) expected = mirrored(expected);
                if (flip == PictureFlip::Vertical) expected = mirrored(turned(expected, 2));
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
    const Pixels expected = turned(picture, 1);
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

}  // namespace
