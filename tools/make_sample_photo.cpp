// Draws the bundled sample photo: a 640 x 480 JPEG of a landscape (a sky
// fading to the horizon, a sun with its glow, clouds, three ranges of hills
// fading into the distance, and a camera's grain), as a phone would hand it
// over: larger than the device's screen, with smooth gradients that band when
// cut to 6 bits a channel, and written by libjpeg-turbo at quality 85 with no
// EXIF block (it stands as stored).
// Usage: make_sample_photo OUTPUT.jpg
//
// Only +, -, x, / and square roots are used on floating-point numbers, and
// the noise comes from an integer hash, so that every build draws the same
// pixels and libjpeg writes the same bytes.
// jpeglib.h needs size_t and FILE declared before it.
#include <cstddef>
#include <cstdio>
#include <jpeglib.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "io/file_io.h"
#include "io/output_file.h"

namespace {

constexpr int width = 640;
constexpr int height = 480;
constexpr double horizon = 300;  // where the sky meets the farthest hills, at most

using Colour = std::array<double, 3>;

std::uint32_t hash(std::uint32_t x, std::uint32_t y, std::uint32_t seed) {
    std::uint32_t h = x * 0x8da6b343u ^ y * 0xd8163841u ^ seed * 0xcb1ab31fu;
    h ^= h >> 15;
    h *= 0x2c1b3c6du;
    h ^= h >> 12;
    h *= 0x297a2d39u;
    h ^= h >> 15;
    return h;
}

// A value from 0 to 1 for each lattice point.
double lattice(int x, int y, std::uint32_t seed) {
    return (hash(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y), seed) >> 8) / 16777216.0;
}

double smooth(double t) {
    return t * t * (3 - 2 * t);
}

double mix(double a, double b, double t) {
    return a + (b - a) * t;
}

// Value noise from 0 to 1, smooth between lattice points one unit apart.
double noise(double x, double y, std::uint32_t seed) {
    const double fx = std::floor(x);
    const double fy = std::floor(y);
    const int ix = static_cast<int>(fx);
    const int iy = static_cast<int>(fy);
    const double tx = smooth(x - fx);
    const double ty = smooth(y - fy);
    return mix(mix(lattice(ix, iy, seed), lattice(ix + 1, iy, seed), tx),
               mix(lattice(ix, iy + 1, seed), lattice(ix + 1, iy + 1, seed), tx), ty);
}

// Four octaves of it, from 0 to 1.
double fractal(double x, double y, std::uint32_t seed) {
    double sum = 0;
    double weight = 0.5;
    for (int octave = 0; octave < 4; ++octave) {
        sum += weight * noise(x, y, seed + static_cast<std::uint32_t>(octave));
        x *= 2;
        y *= 2;
        weight /= 2;
    }
    return sum / 0.9375;
}

Colour blend(const Colour& under, const Colour& over, double amount) {
    amount = std::clamp(amount, 0.0, 1.0);
    return {mix(under[0], over[0], amount), mix(under[1], over[1], amount), mix(under[2], over[2], amount)};
}

Colour sky(double x, double y) {
    const double t = std::clamp(y / horizon, 0.0, 1.0);
    Colour colour = blend({38, 86, 168}, {196, 214, 232}, t * t);
    // The sun's glow, then its disc with a soft edge.
    const double dx = x - 472;
    const double dy = y - 118;
    const double squared = dx * dx + dy * dy;
    colour = blend(colour, {255, 214, 150}, 0.75 / (1 + squared / 2500));
    colour = blend(colour, {255, 248, 226}, 28.5 - std::sqrt(squared));
    // Clouds: stretched noise, thinner towards the horizon.
    const double cloud = fractal(x / 110, y / 34, 7);
    const double cover = std::clamp((cloud - 0.52) / 0.2, 0.0, 1.0) * (1 - t * 0.7);
    return blend(colour, {244, 244, 248}, smooth(cover) * 0.9);
}

struct Hills {
    double base;       // the ridge's mean height
    double amplitude;  // how far it rises and falls
    double stretch;    // pixels from one crest to the next, about
    std::uint32_t seed;
    Colour top;      // at the ridge
    Colour bottom;   // lower down
    double texture;  // how much the grass varies
};

constexpr std::array<Hills, 3> ranges = {{
    {250, 70, 260, 11, {122, 146, 170}, {104, 132, 150}, 4},
    {318, 60, 190, 23, {92, 138, 84}, {64, 108, 60}, 10},
    {392, 56, 150, 31, {78, 128, 52}, {40, 86, 30}, 18},
}};

double ridge(const Hills& hills, double x) {
    return hills.base + hills.amplitude * (fractal(x / hills.stretch, 0.5, hills.seed) - 0.5) * 2;
}

Colour pixel(int x, int y) {
    const double px = x + 0.5;
    const double py = y + 0.5;
    Colour colour = sky(px, py);
    for (const Hills& hills : ranges) {
        const double top = ridge(hills, px);
        const double depth = std::clamp((py - top) / 160, 0.0, 1.0);
        Colour ground = blend(hills.top, hills.bottom, depth);
        const double grass = (fractal(px / 9, py / 5, hills.seed + 100) - 0.5) * 2 * hills.texture;
        for (double& channel : ground) channel += grass;
        // Covered by the ridge where it lies above the pixel, half at its edge.
        colour = blend(colour, ground, py - top + 0.5);
    }
    // A camera's grain.
    const double grain =
        (static_cast<double>(hash(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y), 99) & 0xff) - 127.5) /
        127.5 * 3;
    for (double& channel : colour) channel += grain;
    return colour;
}

std::vector<std::uint8_t> draw() {
    std::vector<std::uint8_t> rgb;
    rgb.reserve(std::size_t{3} * width * height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            for (const double channel : pixel(x, y)) {
                rgb.push_back(static_cast<std::uint8_t>(std::clamp(std::floor(channel + 0.5), 0.0, 255.0)));
            }
        }
    }
    return rgb;
}

// libjpeg's defaults at quality 85: JFIF, 4:2:0, the accurate integer DCT.
std::vector<std::uint8_t> encode(const std::vector<std::uint8_t>& rgb) {
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = width;
    info.image_height = height;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 85, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(rgb.data() + std::size_t{3} * width * info.next_scanline);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::vector<std::uint8_t> file(buffer, buffer + size);
    std::free(buffer);
    return file;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: make_sample_photo OUTPUT.jpg\n", stderr);
        return 2;
    }
    return write_file_bytes(path_from_name(argv[1]), encode(draw())) ? 0 : 1;
}
