// Previews printed on a terminal instead of written to a PNG: text art,
// written onto a TextOutput line by line as it is made, so that memory stays
// one line whatever the preview's size.
//
// A preview's size on the terminal is counted in the pixels it shows: a
// font's pixel takes two columns of one line, a picture's one column of half
// a line, and a sheet's codes and gaps count as the pixels their place would
// hold.
#pragma once

#include <cstdint>

#include "font/font_table.h"
#include "io/text_output.h"
#include "preview/canvas.h"

// The largest preview shown on the terminal: the sheet of the largest glyphs
// (255 x 255) fits at scale 1, and a picture at this size is already about
// 170 MB of text.
inline constexpr CanvasLimits terminal_preview_limits{
    16'384, std::uint64_t{1} << 23, "a preview on the terminal",
    "the table is too large to show on the terminal, even at --scale 1; leave out --show for a PNG"};

// A font preview as text art: every black pixel two full blocks ("██", which
// a terminal shows about square), every other pixel two blanks, each pixel
// repeated `scale` times across and down; trailing blanks dropped.
void write_font_art(const Canvas& canvas, std::uint32_t scale, TextOutput& out);

// Every record of a font table as text art, 8 to a row (a terminal is
// narrower than a sheet), each row under a line with the records' codes and
// followed by an empty line.
void write_font_sheet_art(const FontTableContents& table, std::uint32_t scale, TextOutput& out);

// The size of write_font_sheet_art's art, in pixels as counted above.
struct ArtSize {
    std::uint64_t width = 0;
    std::uint64_t height = 0;
};
ArtSize font_sheet_art_size(const FontTableContents& table, std::uint32_t scale);

// A picture in truecolour half blocks: each character cell shows two pixel
// rows, the upper as the foreground of "▀", the lower as its background;
// each pixel repeated `scale` times across and down.
void write_picture_art(const Canvas& canvas, std::uint32_t scale, TextOutput& out);
