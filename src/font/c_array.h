// The C-array text of a packed font: the same packed font as the font table,
// for tool chains that take the records as an array initialiser rather than a
// .bas constant: the table header as decimal numbers, then one line per glyph
// record labelled with its character. No command-line option writes it.
// Despite its look it is not plain C: each label carries the character as one
// raw byte, which may be a line feed or a NUL.
#pragma once

#include <string_view>

#include "font/font_table.h"

// Writes the C-array text of `font` with the array named `array_name`.
void write_font_c_array(const PackedFont& font, std::string_view array_name, TextOutput& out);
