// Arbitrary bytes through FreeType and the grid builder of --font, then the
// packer.
//
// The first byte chooses the pixel size (6 to 37), the rest is the font file.
// Besides the sanitizers' own findings, a result that breaks one of these
// rules is a finding:
// - a font FreeType cannot open, or one that cannot be drawn, is refused
//   with a reason;
// - a grid has cells of 1 to 65,535 pixels and packs;
// - no ink is clipped: the grid holds exactly as many set pixels as FreeType
//   draws for codes 32 to 126 when asked on its own.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "font/freetype_font.h"
#include "font/glyph_packer.h"
#include "fuzz_check.h"

namespace {

// A FreeType of the target's own, apart from the converter's, started once
// rather than for every input.
FT_Library own_freetype() {
    static const std::unique_ptr<FT_LibraryRec_, decltype(&FT_Done_FreeType)> library(
        [] {
            FT_Library made = nullptr;
            fuzz_check(FT_Init_FreeType(&made) == 0, "FreeType starts");
            return made;
        }(),
        &FT_Done_FreeType);
    return library.get();
}

// The ink FreeType draws for codes 32 to 126 at the size asked for (the
// first strike of a bitmap font when `first_strike`), counted pixel by pixel;
// -1 when it draws no longer (not to be judged).
std::int64_t ink_freetype_draws(std::span<const std::uint8_t> file, std::uint32_t size, bool first_strike) {
    FT_Library library = own_freetype();
    FT_Face face = nullptr;
    std::int64_t ink = -1;
    if (FT_New_Memory_Face(library, file.data(), static_cast<FT_Long>(file.size()), 0, &face) == 0) {
        // Unicode, else a symbol font's glyphs at U+F000 + code (or at the
        // code), else the font's own first map.
        FT_ULong offset = 0;
        if (FT_Select_Charmap(face, FT_ENCODING_UNICODE) != 0) {
            if (FT_Select_Charmap(face, FT_ENCODING_MS_SYMBOL) == 0) {
                offset = 0xF000;
            } else if (face->num_charmaps > 0) {
                FT_Set_Charmap(face, face->charmaps[0]);
            }
        }
        bool sized = false;
        if (FT_IS_SCALABLE(face)) {
            sized = FT_Set_Pixel_Sizes(face, 0, size) == 0;
        } else {
            // The strike of that pixel size (y_ppem, rounded), else of that
            // height.
            FT_Int chosen = first_strike && face->num_fixed_sizes > 0 ? 0 : -1;
            for (FT_Int strike = 0; strike < face->num_fixed_sizes && chosen < 0; ++strike) {
                const FT_Bitmap_Size& sizes = face->available_sizes[strike];
                const FT_Pos rounded = (sizes.y_ppem + 32) >> 6;
                const FT_Pos pixels = rounded > 0 ? rounded : sizes.height;
                if (static_cast<std::uint32_t>(pixels) == size) chosen = strike;
            }
            for (FT_Int strike = 0; strike < face->num_fixed_sizes && chosen < 0; ++strike) {
                if (static_cast<std::uint32_t>(face->available_sizes[strike].height) == size) chosen = strike;
            }
            sized = chosen >= 0 && FT_Select_Size(face, chosen) == 0;
        }
        ink = sized ? 0 : -1;
        for (FT_ULong code = 32; code <= 126 && ink >= 0; ++code) {
            FT_UInt index = FT_Get_Char_Index(face, offset + code);
            if (index == 0 && offset != 0) index = FT_Get_Char_Index(face, code);
            if (index == 0) continue;
            if (FT_Load_Glyph(face, index, FT_LOAD_TARGET_MONO) != 0 ||
                (face->glyph->format != FT_GLYPH_FORMAT_BITMAP &&
                 FT_Render_Glyph(face->glyph, FT_RENDER_MODE_MONO) != 0)) {
                ink = -1;
                break;
            }
            const FT_Bitmap& bitmap = face->glyph->bitmap;
            if (bitmap.buffer == nullptr) continue;  // no pixels: blank
            for (unsigned y = 0; y < bitmap.rows; ++y) {
                // Every row, in whichever order: only the count matters.
                const std::ptrdiff_t step =
                    bitmap.pitch < 0 ? -static_cast<std::ptrdiff_t>(bitmap.pitch) : bitmap.pitch;
                const unsigned char* row = bitmap.buffer + static_cast<std::ptrdiff_t>(y) * step;
                for (unsigned x = 0; x < bitmap.width; ++x) {
                    // Pixels packed most significant first: 1, 2 or 4 bits,
                    // or a byte each; ink from half intensity on.
                    switch (bitmap.pixel_mode) {
                        case FT_PIXEL_MODE_MONO:
                            ink += (row[x / 8] >> (7 - x % 8)) & 1;
                            break;
                        case FT_PIXEL_MODE_GRAY2:
                            ink += ((row[x / 4] >> (6 - 2 * (x % 4))) & 3) >= 2 ? 1 : 0;
                            break;
                        case FT_PIXEL_MODE_GRAY4:
                            ink += ((row[x / 2] >> (4 - 4 * (x % 2))) & 15) >= 8 ? 1 : 0;
                            break;
                        case FT_PIXEL_MODE_GRAY:
                            ink += row[x] >= (bitmap.num_grays + 1) / 2 ? 1 : 0;
                            break;
                        default:
                            ink = -1;  // not judged here
                            break;
                    }
                    if (ink < 0) break;
                }
                if (ink < 0) break;
            }
        }
        FT_Done_Face(face);
    }
    return ink;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::span<const std::uint8_t> file(data + 1, size - 1);
    FontSourceOptions options;
    const bool first_strike = data[0] >= 128;  // bitmap fonts: their first strike
    if (!first_strike) options.size = 6 + data[0] % 32;
    FontGrid grid;
    std::string problem;
    if (!draw_font_grid(file, options, grid, problem)) {
        fuzz_check(!problem.empty(), "a refusal has a reason");
        return 0;
    }
    const BffHeader& header = grid.header;
    fuzz_check(header.cell_width >= 1 && header.cell_height >= 1 &&
                   std::uint64_t{header.cell_width} * header.cell_height < 65536,
               "cells of 1 to 65,535 pixels");
    fuzz_check(grid.pixels.size() == std::size_t{3} * header.image_width * header.image_height, "the grid is whole");
    PackedFont font;
    fuzz_check(pack_font(font_layout(header), grid.pixels, font) == PackResult::Packed, "the grid packs");

    const std::int64_t drawn = ink_freetype_draws(file, options.size.value_or(0), first_strike);
    if (drawn >= 0) {
        std::int64_t set = 0;
        for (std::size_t at = 0; at < grid.pixels.size(); at += 3) set += grid.pixels[at + 2] != 0 ? 1 : 0;
        fuzz_check(set == drawn, "no ink is clipped");
    }
    return 0;
}
