// Draws the bundled sample picture: a 64 x 48 colour test card (colour bars,
// a grey ramp and a red-green gradient), saved as a 24-bit BMP.
// Usage: make_sample_image OUTPUT.bmp
#include <array>
#include <cstdint>
#include <cstdio>

#include "bmp/bmp.h"
#include "io/file_io.h"
#include "io/output_file.h"

namespace {

constexpr std::uint32_t width = 64;
constexpr std::uint32_t height = 48;

struct Rgb {
    std::uint8_t red, green, blue;
};

// White, yellow, cyan, green, magenta, red, blue, black.
constexpr std::array<Rgb, 8> bars = {
    {{255, 255, 255}, {255, 255, 0}, {0, 255, 255}, {0, 255, 0}, {255, 0, 255}, {255, 0, 0}, {0, 0, 255}, {0, 0, 0}}};

Rgb card_pixel(std::uint32_t x, std::uint32_t y) {
    if (y < 24) return bars[x / (width / bars.size())];
    if (y < 32) {
        const auto grey = static_cast<std::uint8_t>(x * 255 / (width - 1));
        return {grey, grey, grey};
    }
    return {static_cast<std::uint8_t>(x * 255 / (width - 1)), static_cast<std::uint8_t>((y - 32) * 255 / 15), 64};
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: make_sample_image OUTPUT.bmp\n", stderr);
        return 2;
    }
    const BmpImagePtr image(bmp_new(width, height, 24));
    if (!image) return 1;
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            const Rgb colour = card_pixel(x, y);
            bmp_put_pixel_rgb(image.get(), x, y, colour.red, colour.green, colour.blue);
        }
    }
    const bool written =
        write_file_with(path_from_name(argv[1]), [&image](const ByteSink& sink) { return bmp_encode(*image, sink); });
    return written ? 0 : 1;
}
