// The font table: the .bas constant that carries a packed font to the device,
// written from a packed font and read back as the device gets it. See
// docs/formats.md for every byte of it.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "font/glyph_packer.h"
#include "io/text_output.h"
#include "tables/table_text.h"

// The table's text, piece by piece: the comment line, "constant ", the
// constant's name, the four fixed bytes, the nine-byte header and a
// continuation, the record bytes 14 to a line (a continuation after every
// 14th), and the closing.
inline constexpr std::string_view font_table_comment = "// KL_UNIT2 type font file\n";
inline constexpr std::string_view font_table_constant = "constant ";
inline constexpr std::string_view font_table_fixed_bytes = "$ { 0x51,0x20,0x87,0xa2, \\\n";
inline constexpr std::size_t font_table_bytes_per_line = 14;
inline constexpr std::string_view font_table_closing = "00 }\n ";

// Whether `text` begins as a font table does (what a preview goes by).
bool is_font_table_text(std::string_view text);

// A writer of a packed font's text: the font table, or the C-array text.
using FontWriter = void (*)(const PackedFont& font, std::string_view name, TextOutput& out);

// The nine-byte font table header: glyph width and height, smallest and
// largest advance width, bytes_per_glyph low byte first, table_size high byte
// first, and 0. The two opposite byte orders are what the device reads.
std::array<std::uint8_t, 9> font_table_header(const FontMetrics& metrics);

// Writes the font table of `font` with the constant named `constant_name`$.
void write_font_table(const PackedFont& font, std::string_view constant_name, TextOutput& out);

// Reading a font table back: what the device gets from it.
//
// Record i is the character with code 32 + i (the table holds no first code;
// 32 is what the device assumes). Its byte 0 is the advance width; its glyph
// is glyph_width x glyph_height pixels taken from bytes 1 onward, most
// significant bit first, rows running on without padding. Glyph bits that the
// record is too short to hold are clear.

struct FontTableContents {
    std::string name;  // the constant's name, without its `$`
    // The nine-byte header's figures: glyph width and height, smallest and
    // largest advance width, bytes per glyph and table size. (The grid's
    // columns and cell count are not in the table.)
    FontMetrics metrics;
    std::vector<std::uint8_t> records;  // every record, the closing one included

    std::size_t record_count() const { return records.size() / metrics.bytes_per_glyph; }
    std::span<const std::uint8_t> record(std::size_t index) const {
        return std::span(records).subspan(index * metrics.bytes_per_glyph, metrics.bytes_per_glyph);
    }
};

// The first character code of every font table.
inline constexpr std::uint32_t font_table_first_code = 32;

// Reads `text` as a font table exactly as the converter writes it (line ends
// may be CRLF, and the constant's name any bytes), and checks that its
// records agree with its header: whole records of bytes_per_glyph bytes, at
// least as many as the table size covers and a closing one, which is zero.
// False, with the line and the reason in `error`, for anything else.
bool read_font_table(std::string_view text, FontTableContents& table, TableError& error);

// Whether glyph pixel (x, y) of `record` is set, for x below glyph_width and
// y below glyph_height.
bool glyph_pixel(std::span<const std::uint8_t> record, const FontMetrics& metrics, std::uint32_t x, std::uint32_t y);

// The glyph pixels a record cannot hold: glyph_width x glyph_height less the
// bits after its width byte; 0 when it holds them all.
std::uint32_t glyph_pixels_lost(const FontMetrics& metrics);

// The warning about them, or "" when no pixel is lost.
std::string lost_pixels_warning(const FontMetrics& metrics);
