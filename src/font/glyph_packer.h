// Packs the cell picture of a BFF font into glyph records of one bit per pixel.
//
// A record is `bytes_per_glyph` bytes: the character's advance width, then the
// cell's pixels row by row, most significant bit first, with the cell's last
// column left out and rows running on without byte alignment. When the bits
// end inside a byte, that pending byte fills every remaining byte of the
// record; when the record has no room left for it, it is dropped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "font/bff.h"

// The figures of a packed font. The 16-bit and 8-bit fields hold their values
// truncated to that width; the device reads them so.
struct FontMetrics {
    std::uint16_t columns = 0;          // cells per grid row
    std::uint16_t glyph_count = 0;      // cells in the grid
    std::uint16_t table_size = 0;       // glyph_count x cell area / 8, as the table header states it
    std::uint16_t bytes_per_glyph = 0;  // length of every record
    std::uint8_t glyph_width = 0;       // cell_width - 1
    std::uint8_t glyph_height = 0;      // cell_height
    std::uint8_t min_width = 0;         // from the width scan, never above 100
    std::uint8_t max_width = 0;
};

// The character codes that get a record: `count` codes from `first_code` on,
// for cells 0 to count - 1.
struct GlyphRange {
    std::uint32_t first_code = 0;
    std::uint32_t count = 0;
};

enum FontCheck : int {
    font_fits = 0,
    font_bad_cell_size = 1,     // a cell side of 0, or a cell of 65,536 pixels or more
    font_short_pixel_data = 2,  // packing would sample past the end of the pixel data
};

FontMetrics font_metrics(const BffHeader& header);

// The codes packed: from first_char while the code stays below glyph_count + 32
// and below 129 (when starting at or below 129), names a cell of the grid,
// and does not pass 255.
GlyphRange packed_glyph_range(const BffHeader& header, const FontMetrics& metrics);

// How many bytes of pixel data packing reads: up to the last sampled byte of
// the last packed cell; 0 when nothing is sampled or the cell size is out of
// range.
std::uint64_t sampled_pixel_bytes(const BffHeader& header);

// Whether the packer can take the font: cell size in range, and every sampled
// byte inside the `pixel_data_size` bytes of pixel data.
FontCheck check_font(const BffHeader& header, std::size_t pixel_data_size);

// Fills `metrics` and writes the records of packed_glyph_range() one after
// another from the start of `glyph_buffer`, which must hold them. Returns the
// number of records written, or -1 (nothing written) for a font that
// check_font() refuses or a glyph buffer that is too small.
int pack_glyphs(const BffHeader& header, FontMetrics& metrics, std::span<const std::uint8_t> pixel_data,
                std::span<std::uint8_t> glyph_buffer);
