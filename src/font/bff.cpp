/*
 * Reads and writes the 276-byte BFF header at fixed offsets. The magic is stored high byte first,
 * the four sizes as 32-bit little-endian values, and the remaining fields as single bytes.
 * bff_encode writes the same fields back at the same offsets, then appends the pixel data.
 * bff_grid_header fills a header for a regular grid, and bff_encode then turns that header and its
 * pixels into a file.
 */
#include "font/bff.h"

#include <algorithm>

#include "io/little_endian.h"

namespace {

// Where the fields lie (see the table in bff.h).
constexpr std::size_t magic_at = 0;
constexpr std::size_t image_width_at = 2;
constexpr std::size_t image_height_at = 6;
constexpr std::size_t cell_width_at = 10;
constexpr std::size_t cell_height_at = 14;
constexpr std::size_t bits_per_pixel_at = 18;
constexpr std::size_t first_char_at = 19;
constexpr std::size_t char_widths_at = 20;
// Ties the offsets to the header size: the 256 advance widths end exactly where the pixel data
// begin.
static_assert(char_widths_at + 256 == bff_header_size);

}  // namespace

BffHeader bff_decode_header(std::span<const std::uint8_t, bff_header_size> bytes) {
    const auto le32 = [bytes](std::size_t at) { return read_le(bytes.subspan(at, 4)); };
    BffHeader header;
    // High byte first: the bytes 0xbf 0xf2 give 0xbff2.
    header.magic = static_cast<std::uint16_t>(bytes[magic_at] << 8 | bytes[magic_at + 1]);
    header.image_width = le32(image_width_at);
    header.image_height = le32(image_height_at);
    header.cell_width = le32(cell_width_at);
    header.cell_height = le32(cell_height_at);
    header.bits_per_pixel = bytes[bits_per_pixel_at];
    header.first_char = bytes[first_char_at];
    std::copy_n(bytes.begin() + char_widths_at, header.char_widths.size(), header.char_widths.begin());
    return header;
}

std::vector<std::uint8_t> bff_encode(const BffHeader& header, std::span<const std::uint8_t> pixel_data) {
    // The whole file is sized at once: 276 header bytes plus the pixel bytes. Every header field
    // is then written at its offset, and the pixels are copied after the header.
    std::vector<std::uint8_t> file(bff_header_size + pixel_data.size());
    const std::span<std::uint8_t> bytes(file);
    bytes[magic_at] = static_cast<std::uint8_t>(header.magic >> 8);
    bytes[magic_at + 1] = static_cast<std::uint8_t>(header.magic);
    write_le(header.image_width, bytes.subspan(image_width_at, 4));
    write_le(header.image_height, bytes.subspan(image_height_at, 4));
    write_le(header.cell_width, bytes.subspan(cell_width_at, 4));
    write_le(header.cell_height, bytes.subspan(cell_height_at, 4));
    bytes[bits_per_pixel_at] = header.bits_per_pixel;
    bytes[first_char_at] = header.first_char;
    std::copy(header.char_widths.begin(), header.char_widths.end(), file.begin() + char_widths_at);
    std::copy(pixel_data.begin(), pixel_data.end(), file.begin() + bff_header_size);
    return file;
}

BffHeader bff_grid_header(std::uint32_t columns, std::uint32_t rows, std::uint32_t cell_width,
                          std::uint32_t cell_height, std::uint8_t first_char) {
    BffHeader header;
    header.magic = 0xbff2;
    // For example, 16 columns of 8-pixel cells give a picture 128 pixels wide, and 8 rows of
    // 12-pixel cells give 96 rows.
    header.image_width = columns * cell_width;
    header.image_height = rows * cell_height;
    header.cell_width = cell_width;
    header.cell_height = cell_height;
    // This matches the three bytes per pixel of the pixel data. char_widths stays all zero from
    // BffHeader's initializer.
    header.bits_per_pixel = 24;
    header.first_char = first_char;
    return header;
}
