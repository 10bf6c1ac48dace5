// A picture in memory, 8 bits per channel, red, green and blue per pixel,
// rows from the top: what a preview draws on before it goes to a PNG or the
// terminal.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "picture/picture.h"

inline constexpr Rgb white{255, 255, 255};
inline constexpr Rgb black{0, 0, 0};

struct Canvas {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> pixels;  // 3 bytes a pixel, width x height
};

// A canvas of width x height pixels of `colour`.
Canvas canvas_filled(std::uint32_t width, std::uint32_t height, Rgb colour);

inline Rgb canvas_pixel(const Canvas& canvas, std::uint32_t x, std::uint32_t y) {
    const std::size_t at = 3 * (std::size_t{y} * canvas.width + x);
    return {canvas.pixels[at], canvas.pixels[at + 1], canvas.pixels[at + 2]};
}

// The largest preview a kind of output takes, in pixels a side and in all;
// `what` names that output in the message ("a PNG preview"), and
// `even_at_scale_1` says what is left to do when the smallest scale is too
// large.
struct CanvasLimits {
    std::uint64_t max_side;
    std::uint64_t max_pixels;
    const char* what;
    const char* even_at_scale_1 = "the table is too large to preview, even at --scale 1";
};

// Why a preview of width x height pixels, drawn at `scale`, cannot be made
// within `limits` (it has no pixels, or too many), or "" when it can. Every
// preview is checked so before anything is allocated for it.
std::string preview_size_problem(std::uint64_t width, std::uint64_t height, std::uint32_t scale,
                                 const CanvasLimits& limits);

// The same for `canvas` with every pixel a `scale` x `scale` block.
std::string canvas_size_problem(const Canvas& canvas, std::uint32_t scale, const CanvasLimits& limits);

// Row y of the canvas with every pixel repeated `scale` times: width x scale
// pixels of 3 bytes at `out`. (Each row is repeated `scale` times down by the
// one who draws it.)
void canvas_scaled_row(const Canvas& canvas, std::uint32_t scale, std::uint32_t y, std::uint8_t* out);

// Sets pixel (x, y) when it lies on the canvas; a pixel off it is clipped.
inline void canvas_set(Canvas& canvas, std::uint64_t x, std::uint64_t y, Rgb colour) {
    if (x >= canvas.width || y >= canvas.height) return;
    const std::size_t at = 3 * (static_cast<std::size_t>(y) * canvas.width + static_cast<std::size_t>(x));
    canvas.pixels[at] = colour.red;
    canvas.pixels[at + 1] = colour.green;
    canvas.pixels[at + 2] = colour.blue;
}
