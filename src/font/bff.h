// BFF font files: a 276-byte header followed by a picture of three bytes per
// pixel in which every character occupies one cell of a regular grid.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

// The file layout, one field per row. Multi-byte fields are little-endian,
// except `magic`, which is stored high byte first.
struct BffField {
    std::size_t offset;
    std::size_t size;
};
inline constexpr BffField bff_magic{0, 2};
inline constexpr BffField bff_image_width{2, 4};
inline constexpr BffField bff_image_height{6, 4};
inline constexpr BffField bff_cell_width{10, 4};
inline constexpr BffField bff_cell_height{14, 4};
inline constexpr BffField bff_bits_per_pixel{18, 1};
inline constexpr BffField bff_first_char{19, 1};
inline constexpr BffField bff_char_widths{20, 256};
inline constexpr std::size_t bff_header_size = 276;  // pixel data follow

struct BffHeader {
    std::uint16_t magic = 0;         // kept, never checked
    std::uint32_t image_width = 0;   // pixels per picture row
    std::uint32_t image_height = 0;  // picture rows
    std::uint32_t cell_width = 0;    // includes the unsampled last column
    std::uint32_t cell_height = 0;
    std::uint8_t bits_per_pixel = 0;              // kept; pixels are always 3 bytes
    std::uint8_t first_char = 0;                  // character code of cell 0
    std::array<std::uint8_t, 256> char_widths{};  // advance width by code
};

// First byte least significant.
std::uint32_t read_le32(std::span<const std::uint8_t, 4> bytes);

// Fills `header` from the start of `file` and points `pixel_data` at the rest
// of it (no copy). False, with nothing filled, when `file` is shorter than the
// header. Nothing else is checked here.
bool read_bff_font(std::span<const std::uint8_t> file, BffHeader& header, std::span<const std::uint8_t>& pixel_data);

// The bytes of a BFF file with `header` and `pixel_data`: the inverse of
// read_bff_font, for tools that make fonts and for tests.
std::vector<std::uint8_t> encode_bff(const BffHeader& header, std::span<const std::uint8_t> pixel_data);
