/*
 * Builds a plain RGB canvas, three bytes a pixel with rows from the top, and checks whether a
 * preview at a given scale stays within limits. canvas_scaled_row widens one row by repeating each
 * pixel scale times. canvas_size_problem multiplies the sides in 64 bits and leaves the wording to
 * preview_size_problem.
 */
#include "preview/canvas.h"

Canvas canvas_filled(std::uint32_t width, std::uint32_t height, Rgb colour) {
    Canvas canvas;
    canvas.width = width;
    canvas.height = height;
    canvas.pixels.resize(std::size_t{3} * width * height);
    // Every pixel gets the same three bytes.
    for (std::size_t at = 0; at < canvas.pixels.size(); at += 3) {
        canvas.pixels[at] = colour.red;
        canvas.pixels[at + 1] = colour.green;
        canvas.pixels[at + 2] = colour.blue;
    }
    return canvas;
}

void canvas_scaled_row(const Canvas& canvas, std::uint32_t scale, std::uint32_t y, std::uint8_t* out) {
    // out must hold width x scale x 3 bytes; this only widens the row, and no vertical scaling
    // happens here.
    const std::uint8_t* source = canvas.pixels.data() + std::size_t{3} * canvas.width * y;
    for (std::uint32_t x = 0; x < canvas.width; ++x, source += 3) {
        for (std::uint32_t copy = 0; copy < scale; ++copy, out += 3) {
            out[0] = source[0];
            out[1] = source[1];
            out[2] = source[2];
        }
    }
}

std::string preview_size_problem(std::uint64_t width, std::uint64_t height, std::uint32_t scale,
                                 const CanvasLimits& limits) {
    const std::string size = std::to_string(width) + " x " + std::to_string(height) + " pixels";
    // A zero side is reported before the limits are checked.
    if (width == 0 || height == 0) return "the preview would be " + size + ": there is nothing to draw";
    // Both sides are within max_side before they are multiplied, so the
    // product cannot overflow.
    if (width > limits.max_side || height > limits.max_side || width * height > limits.max_pixels) {
        return "the preview would be " + size + ", more than " + limits.what + " takes (at most " +
               std::to_string(limits.max_pixels) + " pixels, " + std::to_string(limits.max_side) + " a side); " +
               (scale > 1 ? "choose a smaller --scale" : limits.even_at_scale_1);
    }
    return "";
}

std::string canvas_size_problem(const Canvas& canvas, std::uint32_t scale, const CanvasLimits& limits) {
    // The products are taken in 64 bits, so a large scale cannot wrap a 32-bit side.
    return preview_size_problem(std::uint64_t{canvas.width} * scale, std::uint64_t{canvas.height} * scale, scale,
                                limits);
}
