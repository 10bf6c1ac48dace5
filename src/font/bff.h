// BFF font files: a 276-byte header followed by a picture of three bytes per
// pixel, row by row without padding, in which every character occupies one
// cell of a regular grid. Cell i holds character first_char + i, cells
// counted row by row from the picture's top left corner.
//
//   offset size field           encoding
//    0      2   magic           high byte first (kept, never checked)
//    2      4   image_width     little-endian: pixels per picture row
//    6      4   image_height    little-endian: picture rows
//   10      4   cell_width      little-endian: includes the cell's last
//                               column, which is spacing and never packed
//   14      4   cell_height     little-endian
//   18      1   bits_per_pixel  kept; pixels are always 3 bytes
//   19      1   first_char      the code of cell 0
//   20    256   char_widths     advance width of codes 0 to 255
//  276      ... pixel data      a pixel is set when its third byte is not 0
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

inline constexpr std::size_t bff_header_size = 276;  // pixel data follow

struct BffHeader {
    std::uint16_t magic = 0;
    std::uint32_t image_width = 0;
    std::uint32_t image_height = 0;
    std::uint32_t cell_width = 0;
    std::uint32_t cell_height = 0;
    std::uint8_t bits_per_pixel = 0;
    std::uint8_t first_char = 0;
    std::array<std::uint8_t, 256> char_widths{};
};

// The header in a file's first 276 bytes. Nothing is checked here.
BffHeader bff_decode_header(std::span<const std::uint8_t, bff_header_size> bytes);

// The bytes of a BFF file with `header` and `pixel_data`: the inverse of
// bff_decode_header, for the tools and tests that make fonts.
std::vector<std::uint8_t> bff_encode(const BffHeader& header, std::span<const std::uint8_t> pixel_data);

// The header of a grid of columns x rows cells, each cell_width x
// cell_height pixels, cell 0 holding `first_char`; magic 0xbff2, 24 bits per
// pixel and every advance width 0. The generators, tests, benchmarks and
// fuzzers draw their fonts on it.
BffHeader bff_grid_header(std::uint32_t columns, std::uint32_t rows, std::uint32_t cell_width,
                          std::uint32_t cell_height, std::uint8_t first_char);
