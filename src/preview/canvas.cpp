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
