// The font jobs: a BFF font to the font table (.bas) or to a C-array header (.h).
#pragma once

#include <string_view>

#include "font/packed_font.h"
#include "text_output.h"

// The -f job: NAME.bff to the font table in <base name>.bas. Returns a
// FontJobResult and prints a diagnostic for results 1, 2 and 6.
int convert_font_to_bas(std::string_view name);

// NAME.bff to the C-array header <base name>.h. Returns a FontJobResult and
// prints nothing.
int convert_font_to_c_array(std::string_view name);

// Writes the font table of `font` with the constant named `constant_name`$.
void write_font_table(const PackedFont& font, std::string_view constant_name, TextOutput& out);

// Writes the C-array header of `font` with the array named `array_name`.
void write_font_c_array(const PackedFont& font, std::string_view array_name, TextOutput& out);
