// Draws the benchmark inputs: 24-bit pictures and BFF fonts of any size, the
// same bytes on every run and every machine (fixed seeds, own generator).
// Usage:
//   make_bench_inputs image WIDTH HEIGHT OUTPUT.bmp
//   make_bench_inputs font CELL_WIDTH CELL_HEIGHT GLYPHS COLUMNS FIRST_CHAR OUTPUT.bff
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <string_view>
#include <vector>

#include "font/bff.h"
#include "image/bmp.h"

namespace {

// SplitMix64: a small generator whose sequence is fixed by its seed alone.
struct Random {
    std::uint64_t state;
    std::uint64_t next() {
        std::uint64_t z = (state += 0x9e3779b97f4a7c15u);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9u;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebu;
        return z ^ (z >> 31);
    }
};

bool parse(const char* text, std::uint32_t& value) {
    const std::string_view view(text);
    const auto result = std::from_chars(view.data(), view.data() + view.size(), value);
    return result.ec == std::errc{} && result.ptr == view.data() + view.size();
}

std::uint8_t clamp_channel(int value) {
    return static_cast<std::uint8_t>(value < 0 ? 0 : value > 255 ? 255 : value);
}

// A photograph stand-in: smooth diagonal gradients with noise, so channel
// values spread over the whole range (one- and two-digit table values mixed
// as in real pictures) and no two rows are alike.
int make_image(std::uint32_t width, std::uint32_t height, const char* output) {
    const BmpImagePtr image(bmp_new(width, height, 24));
    if (!image) return 1;
    Random random{0x62617363'6f6e7374u};
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            const std::uint64_t noise = random.next();
            const auto jitter = [noise](int shift) { return static_cast<int>((noise >> shift) & 63) - 32; };
            const int red = static_cast<int>(std::uint64_t{x} * 255 / width) + jitter(0);
            const int green = static_cast<int>(std::uint64_t{y} * 255 / height) + jitter(8);
            const int blue =
                static_cast<int>(std::uint64_t{x + y} * 255 / (std::uint64_t{width} + height)) + jitter(16);
            bmp_put_pixel_rgb(image.get(), x, y, clamp_channel(red), clamp_channel(green), clamp_channel(blue));
        }
    }
    bmp_save(image.get(), output);
    return bmp_status() == BmpStatus::Success ? 0 : 1;
}

// Every glyph is a random 8 x 8 pattern of strokes scaled up to the cell,
// less a blank last column and row, drawn in white on black.
int make_font(std::uint32_t cell_width, std::uint32_t cell_height, std::uint32_t glyphs, std::uint32_t columns,
              std::uint32_t first_char, const char* output) {
    if (cell_width < 2 || cell_height < 2 || columns == 0 || glyphs % columns != 0 || first_char > 255) return 2;
    BffHeader header;
    header.magic = 0xbff2;
    header.image_width = columns * cell_width;
    header.image_height = glyphs / columns * cell_height;
    header.cell_width = cell_width;
    header.cell_height = cell_height;
    header.bits_per_pixel = 24;
    header.first_char = static_cast<std::uint8_t>(first_char);
    Random random{0x62666620'666f6e74u};
    for (auto& width : header.char_widths)
        width = static_cast<std::uint8_t>(cell_width / 2 + random.next() % (cell_width / 2));

    std::vector<std::uint8_t> pixels(std::size_t{3} * header.image_width * header.image_height, 0);
    for (std::uint32_t glyph = 0; glyph < glyphs; ++glyph) {
        const std::uint64_t pattern = random.next();
        const std::uint32_t left = glyph % columns * cell_width;
        const std::uint32_t top = glyph / columns * cell_height;
        for (std::uint32_t row = 0; row + 1 < cell_height; ++row) {
            for (std::uint32_t column = 0; column + 1 < cell_width; ++column) {
                const std::uint32_t bit = row * 8 / (cell_height - 1) * 8 + column * 8 / (cell_width - 1);
                if ((pattern >> bit & 1) == 0) continue;
                const std::size_t at = 3 * (std::size_t{top + row} * header.image_width + left + column);
                pixels[at] = pixels[at + 1] = pixels[at + 2] = 255;
            }
        }
    }

    const std::vector<std::uint8_t> file = encode_bff(header, pixels);
    std::FILE* out = std::fopen(output, "wb");
    if (out == nullptr) return 1;
    const bool written = std::fwrite(file.data(), 1, file.size(), out) == file.size();
    return std::fclose(out) == 0 && written ? 0 : 1;
}

int usage() {
    std::fputs(
        "usage: make_bench_inputs image WIDTH HEIGHT OUTPUT.bmp\n"
        "       make_bench_inputs font CELL_WIDTH CELL_HEIGHT GLYPHS COLUMNS FIRST_CHAR OUTPUT.bff\n",
        stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string_view kind = argc > 1 ? argv[1] : "";
    std::uint32_t n[5] = {};
    if (kind == "image" && argc == 5 && parse(argv[2], n[0]) && parse(argv[3], n[1])) {
        return make_image(n[0], n[1], argv[4]);
    }
    if (kind == "font" && argc == 8 && parse(argv[2], n[0]) && parse(argv[3], n[1]) && parse(argv[4], n[2]) &&
        parse(argv[5], n[3]) && parse(argv[6], n[4])) {
        return make_font(n[0], n[1], n[2], n[3], n[4], argv[7]);
    }
    return usage();
}
