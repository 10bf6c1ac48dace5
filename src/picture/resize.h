// Scaling a picture held whole to the size resized_size gives it: with the
// Catmull-Rom cubic in linear light, or by taking the nearest pixel.
#pragma once

#include <cstdint>
#include <span>

#include "picture/geometry.h"
#include "picture/picture.h"

// The column (or row) of a picture `source` pixels wide that the pixel `at`
// of its scaled size `scaled` takes with --filter nearest:
// floor((at + 0.5) x source / scaled), in whole numbers. The same column
// when nothing is scaled, so that a cut alone copies pixels.
inline std::uint32_t nearest_source(std::uint64_t at, std::uint64_t scaled, std::uint32_t source) {
    return static_cast<std::uint32_t>((2 * at + 1) * source / (2 * scaled));
}

// Whether `size` scales a picture of width x height at all (cover's cut
// alone does not).
inline bool size_scales(const ResizedSize& size, std::uint32_t width, std::uint32_t height) {
    return size.scaled_width != width || size.scaled_height != height;
}

// Resamples what `size` keeps of `pixels` (width x height pixels, rows from
// the top, in `layout`) into `out` (size.width x size.height pixels, same
// layout): the Catmull-Rom cubic, sRGB values decoded to linear light and
// encoded back, alpha premultiplied so that the colour of a fully
// transparent pixel never shows, edges repeated. Every side must fit an int.
// False when there is no memory for the work.
bool resample_picture(std::span<const std::uint8_t> pixels, std::uint32_t width, std::uint32_t height,
                      PixelLayout layout, const ResizedSize& size, std::span<std::uint8_t> out);
