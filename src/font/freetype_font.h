// Fonts that FreeType opens (TrueType, OpenType, WOFF, BDF, PCF, Windows
// FNT/FON and more) drawn into a BFF grid, which the packer then takes like
// any BFF font.
//
// Codes 32 to 126 are drawn, each the Unicode character of the same value,
// with FreeType's monochrome rendering and the font's own hinting (bitmap
// fonts keep their bitmaps exactly). A symbol font (Microsoft's symbol map
// only) draws code c from U+F000 + c, as Windows does; a font with no
// Unicode map at all draws its own codes, and the grid names its encoding.
// The grid has 16 cells to a row, cell 0 holds code 32, and a set pixel is
// 255, 255, 255:
// - every glyph stands on one baseline; the cell is as high as the font's
//   ascender and descender at that size, or higher where some glyph's ink
//   reaches beyond them;
// - a glyph's ink lies at its left bearing from the pen, and its advance
//   width (in whole pixels) is its char_widths entry;
// - no ink is clipped: when a glyph has ink left of the pen, the whole font
//   moves right by the largest such overhang; the cell is as wide as the
//   widest ink reaches, plus the last column, which the packer never samples.
//   Only ink counts: blank columns and rows at the edges of FreeType's
//   bitmap of a glyph neither move the font nor widen the cell.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "font/bff.h"

struct FontSourceOptions {
    // The pixel size (the em height, as FreeType's pixel sizes mean it):
    // required for scalable fonts; for bitmap fonts, the strike of that pixel
    // size (BDF's and PCF's PIXEL_SIZE), or else of that height, the first
    // strike when not given.
    std::optional<std::uint32_t> size;
    std::uint32_t face = 0;  // the face of a collection (.ttc)
};

// The first and last code drawn.
inline constexpr std::uint32_t font_source_first_code = 32;
inline constexpr std::uint32_t font_source_last_code = 126;

struct FontGrid {
    BffHeader header;
    std::vector<std::uint8_t> pixels;  // three bytes a pixel
    std::string family;                // as the font names itself
    std::string style;
    std::uint32_t size = 0;              // the pixel size drawn (a strike's em size)
    std::vector<std::uint32_t> missing;  // codes the font has no glyph for, drawn blank
    // The font's encoding, when it has no Unicode map and the codes drawn
    // are its own: "its encoding JISX0201.1976-0 (...)"; empty otherwise.
    std::string encoding;
};

// Draws the font in `file` into `grid`. False, with the reason in `problem`,
// when FreeType cannot open it (with FreeType's reason), the face or size is
// not there (with the ones that are), no code from 33 to 126 has ink (with
// the likely causes), or the cells would reach 65,536 pixels (with the
// largest size that fits).
bool draw_font_grid(std::span<const std::uint8_t> file, const FontSourceOptions& options, FontGrid& grid,
                    std::string& problem);
