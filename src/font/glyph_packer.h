// Packs the cell picture of a BFF font into glyph records of one bit per pixel.
//
// A record is `bytes_per_glyph` bytes: the character's advance width, then the
// cell's pixels row by row, most significant bit first, with the cell's last
// column left out and rows running on without byte alignment. When the bits
// end inside a byte, that pending byte fills every remaining byte of the
// record; when the record has no room left for it, it is dropped.
//
// font_layout works out once, from the header alone, everything packing and
// the writers need; pack_font is the one checked way to pack.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "font/bff.h"

// The figures of a packed font. The 16-bit and 8-bit fields hold their values
// truncated to that width; the device reads them so.
struct FontMetrics {
    std::uint16_t columns = 0;          // cells per grid row
    std::uint16_t cell_count = 0;       // cells in the grid
    std::uint16_t table_size = 0;       // cell_count x cell area / 8, as the table header states it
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

// Everything packing works out from a font's header.
struct FontLayout {
    BffHeader header;
    FontMetrics metrics;
    // The codes packed: from first_char while the code stays below
    // cell_count + 32 and below 129 (when starting at or below 129), names a
    // cell of the grid, and does not pass 255.
    GlyphRange packed;
    // The records the writers print: one per packed glyph, at least as many
    // as the table size covers, and a closing zero record.
    std::uint32_t record_count = 0;
    // A cell side of at least 1 and a cell area below 65,536 pixels: the only
    // cells packing takes.
    bool cell_size_fits = false;
    // How many bytes of pixel data packing reads: up to the last sampled byte
    // of the last packed cell; 0 when nothing is sampled.
    std::uint64_t sampled_bytes = 0;
};

FontLayout font_layout(const BffHeader& header);

struct PackedFont {
    FontLayout layout;
    std::vector<std::uint8_t> glyphs;  // record_count records of bytes_per_glyph bytes
};

// How packing ended.
enum class PackResult {
    Packed,
    InvalidFont,  // the cell size does not fit, or the data end before the last sampled byte
    NoMemory,     // no memory for the records
};

// Packs `pixel_data` as `layout` describes.
PackResult pack_font(const FontLayout& layout, std::span<const std::uint8_t> pixel_data, PackedFont& font);

// The same for a whole BFF file in memory; InvalidFont too for a file shorter
// than its header.
PackResult pack_font(std::span<const std::uint8_t> file, PackedFont& font);

// Why pack_font refuses the BFF file `file`, as words for a message ("its
// cells are 0 x 8 pixels: a side of 0"); empty when it takes the file.
std::string bff_refusal(std::span<const std::uint8_t> file);
