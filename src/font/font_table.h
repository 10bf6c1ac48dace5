// The font table: the .bas constant that carries a packed font to the device.
// See docs/formats.md for every byte of it.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "font/glyph_packer.h"
#include "io/text_output.h"

// A writer of a packed font's text: the font table, or the C-array text.
using FontWriter = void (*)(const PackedFont& font, std::string_view name, TextOutput& out);

// The nine-byte font table header: glyph width and height, smallest and
// largest advance width, bytes_per_glyph low byte first, table_size high byte
// first, and 0. The two opposite byte orders are what the device reads.
std::array<std::uint8_t, 9> font_table_header(const FontMetrics& metrics);

// Writes the font table of `font` with the constant named `constant_name`$.
void write_font_table(const PackedFont& font, std::string_view constant_name, TextOutput& out);
