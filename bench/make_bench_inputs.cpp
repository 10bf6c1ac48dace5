// Saves the benchmark inputs (see bench_inputs.h) as files.
// Usage:
//   make_bench_inputs image WIDTH HEIGHT OUTPUT.bmp        (24 bits)
//   make_bench_inputs image-bmp32 WIDTH HEIGHT OUTPUT.bmp  (32 bits)
//   make_bench_inputs image-png WIDTH HEIGHT OUTPUT.png    (RGB, 8 bits)
//   make_bench_inputs image-jpeg WIDTH HEIGHT OUTPUT.jpg   (quality 90)
//   make_bench_inputs font CELL_WIDTH CELL_HEIGHT GLYPHS COLUMNS FIRST_CHAR OUTPUT.bff
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <string_view>
#include <vector>

#include "bench_inputs.h"
#include "io/file_io.h"
#include "io/output_file.h"

namespace {

bool parse(const char* text, std::uint32_t& value) {
    const std::string_view view(text);
    const auto result = std::from_chars(view.data(), view.data() + view.size(), value);
    return result.ec == std::errc{} && result.ptr == view.data() + view.size();
}

// The same picture in the kind asked for: "image" a 24-bit BMP, "image-bmp32"
// a 32-bit one, "image-png" an RGB PNG, "image-jpeg" a JPEG.
int save_image(std::string_view kind, std::uint32_t width, std::uint32_t height, const char* output) {
    BmpImagePtr image = draw_bench_image(width, height);
    if (!image) return 1;
    if (kind == "image-png" || kind == "image-jpeg") {
        const std::vector<std::uint8_t> file = kind == "image-png" ? bench_png(*image) : bench_jpeg(*image);
        return !file.empty() && write_file_bytes(path_from_name(output), file) ? 0 : 1;
    }
    if (kind == "image-bmp32") image = bench_bmp32(*image);
    if (!image) return 1;
    const bool written =
        write_file_with(path_from_name(output), [&image](const ByteSink& sink) { return bmp_encode(*image, sink); });
    return written ? 0 : 1;
}

int save_font(const BenchFontShape& shape, const char* output) {
    const std::vector<std::uint8_t> file = draw_bench_font(shape);
    if (file.empty()) return 2;
    return write_file_bytes(path_from_name(output), file) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string_view kind = argc > 1 ? argv[1] : "";
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    if ((kind == "image" || kind == "image-bmp32" || kind == "image-png" || kind == "image-jpeg") && argc == 5 &&
        parse(argv[2], width) && parse(argv[3], height)) {
        return save_image(kind, width, height, argv[4]);
    }
    BenchFontShape shape;
    if (kind == "font" && argc == 8 && parse(argv[2], shape.cell_width) && parse(argv[3], shape.cell_height) &&
        parse(argv[4], shape.glyphs) && parse(argv[5], shape.columns) && parse(argv[6], shape.first_char)) {
        return save_font(shape, argv[7]);
    }
    std::fputs(
        "usage: make_bench_inputs image|image-bmp32|image-png|image-jpeg WIDTH HEIGHT OUTPUT\n"
        "       make_bench_inputs font CELL_WIDTH CELL_HEIGHT GLYPHS COLUMNS FIRST_CHAR OUTPUT.bff\n",
        stderr);
    return 2;
}
