// Inside the BMP module: the file layout as it reads and writes it, the checks
// a header must pass before any of its numbers is used to size or address a
// buffer, and the last status. Not for callers.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "bmp/bmp.h"

inline constexpr std::uint16_t bmp_signature = 19778;  // "BM" read little-endian
inline constexpr std::uint32_t bmp_header_bytes = 54;  // file header + information header
inline constexpr std::uint32_t bmp_info_header_bytes = 40;
inline constexpr std::uint32_t bmp_palette_bytes = 1024;  // 256 entries of 4 bytes
// The largest value of a 32-bit header field, for checks done in 64 bits.
inline constexpr std::uint64_t bmp_u32_max = 0xffffffffu;

// One header field: where it lies in the file, how many bytes it takes, and
// which record member holds it. Exactly one of the two member pointers is set,
// matching the size.
struct BmpHeaderField {
    std::uint32_t offset;
    std::uint32_t size;
    std::uint16_t BmpImage::*field16 = nullptr;
    std::uint32_t BmpImage::*field32 = nullptr;

    constexpr BmpHeaderField(std::uint32_t at, std::uint32_t bytes, std::uint16_t BmpImage::*field)
        : offset(at), size(bytes), field16(field) {}
    constexpr BmpHeaderField(std::uint32_t at, std::uint32_t bytes, std::uint32_t BmpImage::*field)
        : offset(at), size(bytes), field32(field) {}
};

// The published layout of the 14-byte file header and the 40-byte information
// header, every number little-endian. Reading and writing both walk this table.
inline constexpr std::array<BmpHeaderField, 16> bmp_header_layout = {{
    {0, 2, &BmpImage::signature},
    {2, 4, &BmpImage::total_size},
    {6, 2, &BmpImage::reserved_a},
    {8, 2, &BmpImage::reserved_b},
    {10, 4, &BmpImage::pixel_offset},
    {14, 4, &BmpImage::info_size},
    {18, 4, &BmpImage::width},
    {22, 4, &BmpImage::height},
    {26, 2, &BmpImage::planes},
    {28, 2, &BmpImage::depth},
    {30, 4, &BmpImage::compression},
    {34, 4, &BmpImage::image_size},
    {38, 4, &BmpImage::x_pixels_per_metre},
    {42, 4, &BmpImage::y_pixels_per_metre},
    {46, 4, &BmpImage::colours_used},
    {50, 4, &BmpImage::colours_important},
}};

// A slip in the table (a gap, an overlap, a size that does not match its
// member) is caught when the module is compiled.
constexpr bool bmp_header_layout_is_consistent() {
    std::uint32_t next = 0;
    for (const BmpHeaderField& field : bmp_header_layout) {
        const bool member_matches = field.size == 2
                                        ? field.field16 != nullptr && field.field32 == nullptr
                                        : field.size == 4 && field.field32 != nullptr && field.field16 == nullptr;
        if (field.offset != next || !member_matches) {
            return false;
        }
        next += field.size;
    }
    return next == bmp_header_bytes;
}
static_assert(bmp_header_layout_is_consistent());

using BmpHeaderBytes = std::array<std::uint8_t, bmp_header_bytes>;

// Fills the record's sixteen header fields from the file's first 54 bytes.
void bmp_decode_header(std::span<const std::uint8_t, bmp_header_bytes> bytes, BmpImage& image);
// Writes the record's sixteen header fields as the file's first 54 bytes.
void bmp_encode_header(const BmpImage& image, BmpHeaderBytes& bytes);

constexpr bool bmp_depth_supported(std::uint32_t depth) {
    return depth == 8 || depth == 24 || depth == 32;
}

// width * depth / 8 rounded up to a multiple of 4. Below 2^34 for any 32-bit
// width and 16-bit depth, so it cannot overflow.
constexpr std::uint64_t bmp_padded_row_bytes(std::uint32_t width, std::uint16_t depth) {
    // Whole 32-bit words of pixel bits, so that depths below a byte count too.
    return (std::uint64_t{width} * depth + 31u) / 32u * 4u;
}

// Where the file's pixel rows lie once the header has passed its checks:
// after the header, the palette (8 bits), then gap_bytes to skip up to
// pixel_offset, then pixel_bytes of rows.
struct BmpBodyLayout {
    std::uint32_t palette_bytes = 0;
    std::uint32_t gap_bytes = 0;
    std::uint32_t pixel_bytes = 0;
};

// Every check of a decoded header, in the order the loader reports them:
// the signature (MalformedFile); depth, compression, information header size
// and rows stored top-down (UnsupportedFormat); a negative width, an 8-bit
// pixel_offset inside the palette, an image_size that cannot be derived or is
// smaller than height padded rows (MalformedFile). An image_size of 0 is
// replaced by the padded row length times height. Success, with the body
// layout filled in, when the header can be used.
BmpStatus bmp_check_header(BmpImage& image, BmpBodyLayout& body);

// What reading one region of a file (header, palette, rows) through the byte
// source means for the file: Success when it arrived whole, NoMemory when
// there was no buffer for it, and MalformedFile when the file ended first or
// could not be read.
BmpStatus bmp_region_status(ReadResult result);

// Sets the module-wide last status that bmp_status reports.
void bmp_set_status(BmpStatus status);

// Fails an operation that returns an image.
inline BmpImage* bmp_fail(BmpStatus status) {
    bmp_set_status(status);
    return nullptr;
}
