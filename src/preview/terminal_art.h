// Previews printed on a terminal instead of written to a PNG.
#pragma once

#include <cstdint>
#include <string>

#include "font/font_table_reader.h"
#include "preview/canvas.h"

// A font preview as text art: every black pixel two full blocks ("██", which
// a terminal shows about square), every other pixel two blanks, each pixel
// repeated `scale` times across and down; trailing blanks dropped.
std::string font_art(const Canvas& canvas, std::uint32_t scale);

// Every record of a font table as text art, 8 to a row (a terminal is
// narrower than a sheet), each row under a line with the records' codes.
std::string font_sheet_art(const FontTableContents& table, std::uint32_t scale);

// A picture in truecolour half blocks: each character cell shows two pixel
// rows, the upper as the foreground of "▀", the lower as its background;
// each pixel repeated `scale` times across and down.
std::string picture_art(const Canvas& canvas, std::uint32_t scale);
