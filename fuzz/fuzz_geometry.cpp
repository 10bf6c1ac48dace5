// Turning and resizing (picture/geometry_step.h) of a small random picture
// with random options: the first bytes choose the picture's size and
// layout, its EXIF orientation (any byte: only 1 to 8 turn it), --rotate,
// --flip, --resize, --fit and --filter; the rest are its pixels, repeated as
// far as they are needed.
//
// Besides the sanitizers' own findings, a result that breaks one of these
// rules is a finding:
// - the step takes every such picture, hands on exactly as many rows as it
//   says, each of its width, in the reader's layout;
// - the size is what the rules say, checked against the scale in real
//   numbers: one side given exactly, the other round(other x ratio) (within
//   half a pixel), at least 1; contain inside the box touching it; cover and
//   stretch exactly the box, cover's scaled size within half a pixel and
//   its cut the centre;
// - turned, cut or scaled by the nearest pixel, every pixel is the one the
//   model (tests/models: quarter turns, mirrors, the nearest pixel found by
//   search) says; resampled, an opaque picture stays opaque and a flat one
//   flat (a fully transparent one only in its alpha).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <span>
#include <vector>

#include "fuzz_check.h"
#include "models.h"
#include "picture/geometry_step.h"

namespace {

constexpr std::size_t option_bytes = 10;

// A side of --resize, 0 (not given) to 63.
std::uint32_t side_of(std::uint8_t byte) {
    return byte % 64u;
}

// Whether `got` is `exact` rounded (halves either way), at least 1.
bool rounds(std::uint64_t got, double exact) {
    return got >= 1 && (std::fabs(static_cast<double>(got) - exact) <= 0.5 + 1e-9 || (exact < 0.5 && got == 1));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t data_size) {
    if (data_size < option_bytes + 1) return 0;
    const std::span<const std::uint8_t> bytes(data, data_size);
    const std::uint32_t width = 1 + bytes[0] % 24;
    const std::uint32_t height = 1 + bytes[1] % 24;
    const PixelLayout layouts[] = {PixelLayout::Rgba, PixelLayout::Rgb, PixelLayout::Bgr};
    const PixelLayout layout = layouts[bytes[2] % 3];
    const std::uint8_t orientation = bytes[3];
    PictureGeometry geometry;
    geometry.rotate = 90 * (bytes[4] % 4u);
    geometry.flip = static_cast<PictureFlip>(bytes[5] % 3);
    geometry.width = side_of(bytes[6]);
    geometry.height = side_of(bytes[7]);
    geometry.fit = static_cast<PictureFit>(bytes[8] % 3);
    geometry.filter = static_cast<ResizeFilter>(bytes[9] % 2);
    const std::span<const std::uint8_t> fill = bytes.subspan(option_bytes);

    // The picture, RGBA for the model; RGB and BGR pictures are opaque (the
    // step moves whole pixels, whatever order their channels are in).
    model::RgbaPicture picture{width, height, std::vector<std::uint8_t>(std::size_t{4} * width * height)};
    for (std::size_t at = 0; at < picture.rgba.size(); ++at) {
        picture.rgba[at] = layout != PixelLayout::Rgba && at % 4 == 3 ? 255 : fill[at % fill.size()];
    }
    const bool opaque = [&] {
        for (std::size_t at = 3; at < picture.rgba.size(); at += 4) {
            if (picture.rgba[at] != 255) return false;
        }
        return true;
    }();
    const bool flat = [&] {
        for (std::size_t at = 4; at < picture.rgba.size(); ++at) {
            if (picture.rgba[at] != picture.rgba[at % 4]) return false;
        }
        return true;
    }();

    PictureHead given;
    std::vector<std::uint8_t> out;
    std::uint32_t rows = 0;
    bool rows_fit = true;
    GeometryStep step{geometry, geometry_max_pixels,
                      PictureSink{[&](const PictureHead& head) { given = head; },
                                  [&](std::span<const std::uint8_t> row) {
                                      rows_fit = rows_fit && row.size() == bytes_per_pixel(given.layout) * given.width;
                                      out.insert(out.end(), row.begin(), row.end());
                                      ++rows;
                                  }}};
    const PictureSink sink = geometry_sink(step);
    const PictureHead head{width, height, layout, orientation};
    fuzz_check(picture_refusal(sink, head).empty(), "a small picture is taken");
    sink.begin(head);
    const std::size_t pixel_bytes = bytes_per_pixel(layout);
    std::vector<std::uint8_t> row(pixel_bytes * width);
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            std::copy_n(&picture.rgba[4 * (std::size_t{y} * width + x)], pixel_bytes, &row[pixel_bytes * x]);
        }
        sink.row(row);
    }
    fuzz_check(finish_geometry(step) == GeometryResult::Done, "the step finishes");
    fuzz_check(given.layout == layout, "the layout is kept");
    fuzz_check(rows == given.height && rows_fit, "every row, each of its width");
    fuzz_check(out.size() == pixel_bytes * given.width * given.height, "the picture is whole");

    // The size, against the scale in real numbers.
    const char flip = geometry.flip == PictureFlip::Horizontal ? 'h' : geometry.flip == PictureFlip::Vertical ? 'v' : 0;
    const model::RgbaPicture turned = model::turn_picture(picture, orientation, geometry.rotate, flip);
    const double w = turned.width;
    const double h = turned.height;
    const double box_w = geometry.width;
    const double box_h = geometry.height;
    const ResizedSize& size = step.size;
    const bool resized = geometry.width != 0 || geometry.height != 0;
    bool size_holds = true;
    if (!resized) {
        size_holds = given.width == turned.width && given.height == turned.height;
    } else if (geometry.height == 0) {
        size_holds = given.width == geometry.width && rounds(given.height, h * box_w / w);
    } else if (geometry.width == 0) {
        size_holds = given.height == geometry.height && rounds(given.width, w * box_h / h);
    } else if (geometry.fit == PictureFit::Contain) {
        const double s = std::min(box_w / w, box_h / h);
        size_holds = given.width <= geometry.width && given.height <= geometry.height &&
                     (given.width == geometry.width || given.height == geometry.height) &&
                     (rounds(given.width, w * s) || given.width == geometry.width) &&
                     (rounds(given.height, h * s) || given.height == geometry.height);
    } else {
        size_holds = given.width == geometry.width && given.height == geometry.height;
        if (geometry.fit == PictureFit::Cover) {
            const double s = std::max(box_w / w, box_h / h);
            size_holds = size_holds && size.scaled_width >= geometry.width && size.scaled_height >= geometry.height &&
                         (rounds(size.scaled_width, w * s) || size.scaled_width == geometry.width) &&
                         (rounds(size.scaled_height, h * s) || size.scaled_height == geometry.height) &&
                         size.cut_x == (size.scaled_width - geometry.width) / 2 &&
                         size.cut_y == (size.scaled_height - geometry.height) / 2;
        }
    }
    fuzz_check(size_holds, "the size is what the rules say");

    const bool scaled = size.scaled_width != turned.width || size.scaled_height != turned.height;
    if (!scaled || geometry.filter == ResizeFilter::Nearest) {
        for (std::uint32_t y = 0; y < given.height; ++y) {
            const std::uint32_t source_y = model::nearest_pixel(y + size.cut_y, size.scaled_height, turned.height);
            for (std::uint32_t x = 0; x < given.width; ++x) {
                const std::uint32_t source_x = model::nearest_pixel(x + size.cut_x, size.scaled_width, turned.width);
                const std::uint8_t* expected = &turned.rgba[4 * (std::size_t{source_y} * turned.width + source_x)];
                fuzz_check(std::equal(expected, expected + pixel_bytes,
                                      &out[pixel_bytes * (std::size_t{y} * given.width + x)]),
                           "each pixel is the model's");
            }
        }
        return 0;
    }
    for (std::size_t at = 0; at < out.size(); ++at) {
        if (opaque && layout == PixelLayout::Rgba && at % 4 == 3) fuzz_check(out[at] == 255, "opaque stays opaque");
        // Flat: the same pixel everywhere; fully transparent, only its alpha
        // (a transparent pixel's colour is not kept).
        if (flat && (picture.rgba[3] != 0 || at % 4 == 3)) {
            fuzz_check(out[at] == picture.rgba[at % pixel_bytes], "flat stays flat");
        }
    }
    return 0;
}
