// Draws the bundled sample logo: a 96 x 64 PNG with transparency, a disc of
// slow colour gradients whose edge fades out, on a transparent ground; the
// gradients band when cut to 6 bits a channel and do not when dithered.
// Usage: make_sample_logo OUTPUT.png
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "io/file_io.h"
#include "io/output_file.h"

namespace {

constexpr std::uint32_t width = 96;
constexpr std::uint32_t height = 64;

// Red across, green down, blue falling with the distance from the centre; alpha 255
// inside the disc, fading to 0 over its last 8 pixels.
std::vector<std::uint8_t> draw() {
    std::vector<std::uint8_t> rgba;
    const double cx = width / 2.0;
    const double cy = height / 2.0;
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            const double distance = std::hypot(x + 0.5 - cx, (y + 0.5 - cy) * 1.4);
            const double edge = std::clamp((44.0 - distance) / 8.0, 0.0, 1.0);
            // Slow gradients: a few 6-bit levels each, so bands show.
            rgba.push_back(static_cast<std::uint8_t>(30 + x * 24 / width));
            rgba.push_back(static_cast<std::uint8_t>(50 + y * 40 / height));
            rgba.push_back(static_cast<std::uint8_t>(std::clamp(150.0 - distance * 0.6, 0.0, 255.0)));
            rgba.push_back(static_cast<std::uint8_t>(std::lround(edge * 255)));
        }
    }
    return rgba;
}

bool encode(const std::vector<std::uint8_t>& rgba, std::vector<std::uint8_t>& file) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = width;
    image.height = height;
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    if (png_image_write_to_memory(&image, nullptr, &size, 0, rgba.data(), 0, nullptr) == 0) return false;
    file.resize(size);
    return png_image_write_to_memory(&image, file.data(), &size, 0, rgba.data(), 0, nullptr) != 0 &&
           (file.resize(size), true);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: make_sample_logo OUTPUT.png\n", stderr);
        return 2;
    }
    std::vector<std::uint8_t> file;
    if (!encode(draw(), file)) return 1;
    return write_file_bytes(path_from_name(argv[1]), file) ? 0 : 1;
}
