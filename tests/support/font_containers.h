// Font files of the kinds --font opens through FreeType that the tests build
// byte by byte: TrueType collections and WOFF files made from TrueType fonts,
// and Windows raster fonts (FNT, and FON files holding them) drawn from
// glyphs given in code.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "fixtures.h"

namespace test {

// --- TrueType containers ------------------------------------------------------

// A TrueType collection (.ttc, header version 1.0) holding `fonts`, each a
// TrueType or OpenType font file, as faces 0, 1, ... in that order: each
// font's offset table and table records, their offsets rewritten to point
// into the collection, and its tables copied whole, 4-byte aligned.
Bytes truetype_collection(const std::vector<Bytes>& fonts);

// `font`, a TrueType or OpenType font file, as WOFF 1.0: each table
// zlib-compressed where that makes it smaller, stored as it is where not.
Bytes woff_font(const Bytes& font);

// --- Windows raster fonts -------------------------------------------------------

// A Windows raster font. Every glyph is as high as the font and as wide as
// its advance, with no bearing and its top row at the cell's top; as a
// BdfGlyph: advance == width(), x_offset 0, y_offset ascent - pixel_height.
struct FntFont {
    std::uint16_t version = 0x300;  // 0x200 (16-bit glyph offsets) or 0x300 (32-bit)
    std::uint16_t pixel_height = 0;
    std::uint16_t ascent = 0;      // rows above the baseline
    std::string face_name;         // the family name FreeType reports
    std::vector<BdfGlyph> glyphs;  // consecutive codes, the first of them the font's first character
};

// A glyph for each code from `first` to `last`: random ink, 1 to 17 columns
// wide (so up to three 8-column strips), and a blank 5-column space when 32
// is among them.
FntFont random_fnt_font(std::uint16_t version, std::uint8_t first, std::uint8_t last, std::uint16_t pixel_height,
                        std::uint16_t ascent, std::uint32_t seed);

// The FNT file of `font`.
Bytes fnt_file(const FntFont& font);

// A FON file: a New Executable whose resource table holds `fonts`, FNT
// files, as RT_FONT resources, faces 0, 1, ... in that order.
Bytes fon_file(const std::vector<Bytes>& fonts);

}  // namespace test
