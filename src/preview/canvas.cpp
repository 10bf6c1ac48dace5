#include "preview/canvas.h"

Canvas canvas_filled(std::uint32_t width, std::uint32_t height, Rgb colour) {
    Canvas canvas;
    canvas.width = width;
    canvas.height = height;
    canvas.pixels.resize(std::size_t{3} * width * height);
    for (std::size_t at = 0; at < canvas.pixels.size(); at += 3) {
        canvas.pixels[at] = colour.red;
        canvas.pixels[at + 1] = colour.green;
        canvas.pixels[at + 2] = colour.blue;
    }
    return canvas;
}

void canvas_scaled_row(const Canvas& canvas, std::uint32_t scale, std::uint32_t y, std::uint8_t* out) {
    const std::uint8_t* source = canvas.pixels.data() + std::size_t{3} * canvas.width * y;
    for (std::uint32_t x = 0; x < canvas.width; ++x, source += 3) {
        for (std::uint32_t copy = 0; copy < scale; ++copy, out += 3) {
            out[0] = source[0];
            out[1] = source[1];
            out[2] = source[2];
        }
    }
}
