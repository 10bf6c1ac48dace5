// Font files of the kinds --font opens through FreeType that the tests build
// byte by byte: TrueType collections and WOFF files made from TrueType fonts,
// bitmap-only TrueType fonts, and Windows raster fonts (FNT, and FON files
// holding them), the last two drawn from glyphs given in code.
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

// `font`, a TrueType font file, cut short `kept` bytes into its glyph
// outlines: its tables as they are, the glyf table moved last (as some fonts
// have it), and the file ending `kept` bytes into it while its table record
// still gives its whole length. FreeType opens such a file and draws every
// glyph empty.
Bytes cut_into_outlines(const Bytes& font, std::size_t kept);

// --- Bitmap-only TrueType fonts -------------------------------------------------

// A TrueType font with no outlines and one strike of embedded bitmaps (EBLC
// and EBDT), as the "OTB" fonts that bitmap font projects ship. Its pixels
// are 1, 2 or 4 bits deep, as FreeType gives them to the program: a
// FT_PIXEL_MODE_MONO, GRAY2 or GRAY4 bitmap.
struct StrikeFont {
    std::uint8_t bit_depth = 1;  // 1, 2 or 4
    // EBDT image format 2, each glyph's rows packed one after the other with
    // no padding; else format 1, each row starting on a byte.
    bool bit_aligned = false;
    std::uint8_t ascent = 0;   // rows above the baseline
    std::uint8_t descent = 0;  // rows below it; the strike is ascent + descent px
    std::string family;
    // Glyph 1, 2, ... in ascending order of code, each mapped from its code (a
    // Unicode character below 0xFFFF) in a format 4 cmap. Placed as in BDF,
    // but each character of a row is a pixel's intensity as a hex digit, '0'
    // to 'f', from 0 to 2^bit_depth - 1.
    std::vector<BdfGlyph> glyphs;
    // The cmap is Microsoft's symbol map (platform 3, encoding 0), as in a
    // symbol font, instead of its Unicode map (3, 1); the glyphs' codes are
    // its codes, 0xF020 and up in a symbol font as Windows expects it.
    bool symbol = false;
};

// The font file of `font`: head, hhea, hmtx, maxp, cmap, name, post, EBLC
// (one index subtable, format 1) and EBDT, and no glyf or loca.
Bytes bitmap_only_font(const StrikeFont& font);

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
