// The benchmark inputs, drawn in memory: the same bytes on every run and every
// machine (fixed seeds, own generator). Used by make_bench_inputs, which saves
// them for the whole-program benchmark, and by the micro-benchmarks.
#pragma once

#include <cstdint>
#include <vector>

#include "bmp/bmp.h"

// A photograph stand-in: a 24-bit picture of smooth gradients with noise, so
// that channel values spread over the whole range and no two rows are alike.
BmpImagePtr draw_bench_image(std::uint32_t width, std::uint32_t height);

// The picture as a 32-bit BMP (the fourth byte 0), as an RGB PNG of 8-bit
// channels (empty when libpng fails), and as a JPEG of quality 90 written by
// libjpeg with its defaults (4:2:0 chroma; empty when it fails), as a camera
// or an editor saves a photograph.
BmpImagePtr bench_bmp32(const BmpImage& picture);
std::vector<std::uint8_t> bench_png(const BmpImage& picture);
std::vector<std::uint8_t> bench_jpeg(const BmpImage& picture);

struct BenchFontShape {
    std::uint32_t cell_width = 8;
    std::uint32_t cell_height = 8;
    std::uint32_t glyphs = 95;   // cells in the grid, a multiple of columns
    std::uint32_t columns = 19;  // cells per grid row
    std::uint32_t first_char = 32;
};

// The bytes of a BFF font of that shape: every glyph a random 8 x 8 pattern of
// strokes scaled up to its cell. Empty for a shape that makes no font (a cell
// side below 2, glyphs not a multiple of columns, first_char above 255).
std::vector<std::uint8_t> draw_bench_font(const BenchFontShape& shape);
