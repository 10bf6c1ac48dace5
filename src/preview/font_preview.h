// Fonts as the device draws them, from their font table: a sheet of every
// record, or one line of text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "font/font_table.h"
#include "preview/canvas.h"

// Every record, 16 to a row, each in its own box of a grid: the glyph's ink
// black on white, the part of the box past the advance width in light grey,
// and the code of each row (left, hexadecimal) and column (top) in grey
// digits, so that a character is found by its code.
Canvas font_sheet(const FontTableContents& table);

// Why font_sheet's canvas, drawn at `scale`, is larger than `limits` allow,
// or "" when it is not: asked before the sheet is drawn.
std::string font_sheet_size_problem(const FontTableContents& table, std::uint32_t scale, const CanvasLimits& limits);

// One line of `text` (UTF-8): each character's glyph drawn at the pen
// position, the pen then advancing by its record's advance width, on a canvas
// of the advances' sum x glyph_height pixels; glyph pixels past its right
// edge are clipped; black ink on white. False, with the reason in `problem`,
// when a character has no record, nothing would be drawn, or the line drawn
// at `scale` is larger than `limits` allow (found before the canvas is made).
bool font_text_line(const FontTableContents& table, std::string_view text, std::uint32_t scale,
                    const CanvasLimits& limits, Canvas& canvas, std::string& problem);

// The codes a table has records for, as a message names them: "codes 32 to 128".
std::string font_table_codes(const FontTableContents& table);
