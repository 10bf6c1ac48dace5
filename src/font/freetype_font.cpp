#include "font/freetype_font.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BITMAP_H
#include FT_BDF_H
#include FT_WINFONTS_H

#include <algorithm>
#include <memory>

namespace {

// FreeType's own texts for its error codes, from its error list.
struct FreeTypeError {
    int code;
    const char* message;
};

#undef FTERRORS_H_
#define FT_ERRORDEF(e, v, s) {v, s},
#define FT_ERROR_START_LIST constexpr FreeTypeError freetype_errors[] = {
#define FT_ERROR_END_LIST \
    { 0, nullptr }        \
    }                     \
    ;
#include FT_ERRORS_H

std::string freetype_reason(FT_Error error) {
    for (const FreeTypeError& known : freetype_errors) {
        if (known.message != nullptr && known.code == error) return known.message;
    }
    return "error " + std::to_string(error);
}

struct LibraryCloser {
    void operator()(FT_Library library) const { FT_Done_FreeType(library); }
};
using LibraryPtr = std::unique_ptr<FT_LibraryRec_, LibraryCloser>;

struct FaceCloser {
    void operator()(FT_Face face) const { FT_Done_Face(face); }
};
using FacePtr = std::unique_ptr<FT_FaceRec_, FaceCloser>;

constexpr std::uint32_t cells_per_row = 16;
constexpr std::uint32_t largest_cell_area = 65535;
// Sizes above this are not drawn: their cells are far past the largest.
constexpr std::uint32_t largest_size_tried = 2000;

// One glyph as drawn: its ink as one byte a pixel, where it lies from the pen
// and the baseline, and its advance.
struct Glyph {
    std::int32_t left = 0;  // ink's first column, from the pen
    std::int32_t top = 0;   // ink's first row, above the baseline
    std::uint32_t width = 0;
    std::uint32_t rows = 0;
    std::vector<std::uint8_t> ink;  // rows x width, 1 for ink
    std::uint32_t advance = 0;
};

// The start of row y (from the top) of a bitmap: rows run down from the
// buffer for a positive pitch, up to it for a negative one.
const unsigned char* bitmap_row(const FT_Bitmap& bitmap, std::uint32_t y) {
    const std::ptrdiff_t step = bitmap.pitch < 0 ? -static_cast<std::ptrdiff_t>(bitmap.pitch) : bitmap.pitch;
    // Signed throughout: where ptrdiff_t is as wide as std::uint32_t
    // (WebAssembly), mixing them would compute in unsigned.
    const auto down = static_cast<std::ptrdiff_t>(y);
    const std::ptrdiff_t row = bitmap.pitch < 0 ? static_cast<std::ptrdiff_t>(bitmap.rows) - 1 - down : down;
    return bitmap.buffer + row * step;
}

// A bitmap that FreeType allocates, such as one FT_Bitmap_Convert makes.
class OwnedBitmap {
public:
    explicit OwnedBitmap(FT_Library library) : library_(library) { FT_Bitmap_Init(&bitmap_); }
    ~OwnedBitmap() { FT_Bitmap_Done(library_, &bitmap_); }
    OwnedBitmap(const OwnedBitmap&) = delete;
    OwnedBitmap& operator=(const OwnedBitmap&) = delete;
    FT_Bitmap* get() { return &bitmap_; }

private:
    FT_Library library_;
    FT_Bitmap bitmap_;
};

// Copies a glyph's bitmap: 1-bit rows as they are, deeper ones (a bitmap
// font stored with 2, 4 or 8 bits a pixel, or in colour) set from half
// intensity on. Bitmaps of other than 1 or 8 bits a pixel are first
// converted by FreeType to 8 bits, their values kept (0 to 3 for 2 bits, 0 to
// 15 for 4) and num_grays set to match; colour becomes coverage from 0 to 255.
// A bitmap FreeType gives no pixels for is blank. Fails, with FreeType's
// error, on a bitmap FreeType cannot convert.
FT_Error copy_bitmap(FT_Library library, const FT_Bitmap& bitmap, Glyph& glyph) {
    if (bitmap.buffer == nullptr) return 0;
    OwnedBitmap converted(library);
    const FT_Bitmap* source = &bitmap;
    if (bitmap.pixel_mode != FT_PIXEL_MODE_MONO && bitmap.pixel_mode != FT_PIXEL_MODE_GRAY) {
        if (const FT_Error error = FT_Bitmap_Convert(library, &bitmap, converted.get(), 1); error != 0) return error;
        source = converted.get();
    }
    const bool mono = source->pixel_mode == FT_PIXEL_MODE_MONO;
    const unsigned half = (source->num_grays + 1u) / 2;
    glyph.width = source->width;
    glyph.rows = source->rows;
    glyph.ink.assign(std::size_t{source->width} * source->rows, 0);
    for (std::uint32_t y = 0; y < source->rows; ++y) {
        const unsigned char* row = bitmap_row(*source, y);
        for (std::uint32_t x = 0; x < source->width; ++x) {
            const bool set = mono ? (row[x / 8] >> (7 - x % 8) & 1) != 0 : row[x] >= half;
            glyph.ink[std::size_t{y} * source->width + x] = set ? 1 : 0;
        }
    }
    return 0;
}

// Cuts a glyph's bitmap down to its ink: FreeType's bitmaps of some glyphs
// (an oblique font's `_` or `p` at small sizes) begin or end with blank
// columns or rows, which would otherwise count as reach in the layout. A
// glyph without ink keeps no bitmap.
void trim_to_ink(Glyph& glyph) {
    std::uint32_t left = glyph.width;
    std::uint32_t right = 0;
    std::uint32_t top = glyph.rows;
    std::uint32_t bottom = 0;
    for (std::uint32_t y = 0; y < glyph.rows; ++y) {
        for (std::uint32_t x = 0; x < glyph.width; ++x) {
            if (glyph.ink[std::size_t{y} * glyph.width + x] == 0) continue;
            left = std::min(left, x);
            right = std::max(right, x + 1);
            top = std::min(top, y);
            bottom = std::max(bottom, y + 1);
        }
    }
    if (left >= right) {
        glyph.width = glyph.rows = 0;
        glyph.ink.clear();
        return;
    }
    std::vector<std::uint8_t> ink(std::size_t{right - left} * (bottom - top));
    for (std::uint32_t y = top; y < bottom; ++y) {
        const auto row = glyph.ink.begin() + static_cast<std::ptrdiff_t>(std::size_t{y} * glyph.width);
        std::copy(row + static_cast<std::ptrdiff_t>(left), row + static_cast<std::ptrdiff_t>(right),
                  ink.begin() + static_cast<std::ptrdiff_t>(std::size_t{y - top} * (right - left)));
    }
    glyph.left += static_cast<std::int32_t>(left);
    glyph.top -= static_cast<std::int32_t>(top);
    glyph.width = right - left;
    glyph.rows = bottom - top;
    glyph.ink = std::move(ink);
}

// A strike's pixel size: its em size, which BDF and PCF fonts state as
// PIXEL_SIZE (FreeType's y_ppem, in 64ths of a pixel, rounded); its height
// where a font states none. The height (ascent and descent) is often larger.
std::uint32_t strike_pixel_size(const FT_Bitmap_Size& strike) {
    const FT_Pos pixels = (strike.y_ppem + 32) >> 6;
    return static_cast<std::uint32_t>(pixels > 0 ? pixels : strike.height);
}

// A bitmap face's strikes, as "10, 17 px (18 px high)": each pixel size,
// and its height where that differs.
std::string strike_sizes(FT_Face face) {
    std::string sizes;
    for (FT_Int strike = 0; strike < face->num_fixed_sizes; ++strike) {
        const FT_Bitmap_Size& size = face->available_sizes[strike];
        const std::uint32_t pixels = strike_pixel_size(size);
        sizes += (sizes.empty() ? "" : ", ") + std::to_string(pixels) + " px";
        if (static_cast<std::uint32_t>(size.height) != pixels)
            sizes += " (" + std::to_string(size.height) + " px high)";
    }
    return sizes;
}

// The strike --size PX asks for: the one of that pixel size, or else one of
// that height; -1 when there is neither.
FT_Int find_strike(FT_Face face, std::uint32_t size) {
    for (FT_Int strike = 0; strike < face->num_fixed_sizes; ++strike) {
        if (strike_pixel_size(face->available_sizes[strike]) == size) return strike;
    }
    for (FT_Int strike = 0; strike < face->num_fixed_sizes; ++strike) {
        if (static_cast<std::uint32_t>(face->available_sizes[strike].height) == size) return strike;
    }
    return -1;
}

// The faces looked at for a strike the chosen face lacks. A FON file's faces
// are mostly its sizes, a handful of them.
constexpr FT_Long largest_faces_surveyed = 64;

// Why face `number` of a file of several faces has no strike of `size` px:
// the first other face that can draw that size (a scalable face, or one with
// that strike), or else what every face has.
std::string strike_in_other_faces(FT_Library library, std::span<const std::uint8_t> file, FT_Face chosen,
                                  std::uint32_t number, std::uint32_t size) {
    const std::string px = std::to_string(size) + " px";
    const std::string plain =
        "face " + std::to_string(number) + " has no strike of " + px + ", only " + strike_sizes(chosen);
    std::string every;
    const FT_Long surveyed = std::min<FT_Long>(chosen->num_faces, largest_faces_surveyed);
    for (FT_Long other = 0; other < surveyed; ++other) {
        FT_Face raw = nullptr;
        if (FT_New_Memory_Face(library, file.data(), static_cast<FT_Long>(file.size()), other, &raw) != 0) continue;
        const FacePtr face(raw);
        if (FT_IS_SCALABLE(face.get())) {
            return plain + "; face " + std::to_string(other) + " is scalable: give --face " + std::to_string(other);
        }
        if (face->num_fixed_sizes <= 0) continue;
        if (find_strike(face.get(), size) >= 0) {
            return plain + "; face " + std::to_string(other) + " has one: give --face " + std::to_string(other);
        }
        every += (every.empty() ? "" : ", face ") + std::to_string(other) + " has " + strike_sizes(face.get());
    }
    if (surveyed < chosen->num_faces || every.empty()) return plain;
    return "no face has a strike of " + px + ": face " + every;
}

// Sets the face's size: a pixel size for a scalable font, a strike for a
// bitmap font (`file` and `library` to tell which other face of a file of
// several has the strike asked for).
bool choose_size(FT_Library library, std::span<const std::uint8_t> file, FT_Face face, const FontSourceOptions& options,
                 std::uint32_t& size, std::string& problem) {
    if (FT_IS_SCALABLE(face)) {
        if (!options.size) {
            problem = "a scalable font needs --size PX, the pixel size to draw it at";
            return false;
        }
        size = *options.size;
        if (const FT_Error error = FT_Set_Pixel_Sizes(face, 0, size); error != 0) {
            problem = "FreeType cannot set " + std::to_string(size) + " px: " + freetype_reason(error);
            return false;
        }
        return true;
    }
    if (face->num_fixed_sizes <= 0) {
        problem = "the font has neither outlines nor bitmaps to draw";
        return false;
    }
    const FT_Int strike = options.size ? find_strike(face, *options.size) : 0;
    if (strike < 0) {
        problem = face->num_faces > 1 ? strike_in_other_faces(library, file, face, options.face, *options.size)
                                      : "the font has no strike of " + std::to_string(*options.size) + " px; it has " +
                                            strike_sizes(face);
        return false;
    }
    size = strike_pixel_size(face->available_sizes[strike]);
    if (const FT_Error error = FT_Select_Size(face, strike); error != 0) {
        problem = "FreeType cannot select the strike of " + std::to_string(size) + " px: " + freetype_reason(error);
        return false;
    }
    return true;
}

// Where codes 32 to 126 are looked up in a face's chosen character map.
struct CodeMap {
    // Code c is looked up at offset + c: 0, but for a symbol font 0xF000. A
    // font whose only Windows map is Microsoft's symbol map keeps its glyphs
    // at U+F020 to U+F0FF, where Windows looks them up; a symbol map that
    // holds them at the codes themselves is read there too.
    FT_ULong offset = 0;
    // The font's encoding when it has no Unicode map (its codes are then its
    // own, and may stand for other characters than in ASCII); empty when it
    // has one.
    std::string encoding;
};

// The Windows character sets of FNT and FON fonts, by the number the font
// gives.
std::string windows_charset_name(unsigned charset) {
    struct Charset {
        unsigned number;
        const char* name;
    };
    static constexpr Charset charsets[] = {
        {FT_WinFNT_ID_CP1252, "ANSI, Windows-1252"},
        {FT_WinFNT_ID_DEFAULT, "default"},
        {FT_WinFNT_ID_SYMBOL, "symbol"},
        {FT_WinFNT_ID_MAC, "Mac Roman"},
        {FT_WinFNT_ID_CP932, "Shift-JIS, Windows-932"},
        {FT_WinFNT_ID_CP949, "Hangul, Windows-949"},
        {FT_WinFNT_ID_CP1361, "Johab, Windows-1361"},
        {FT_WinFNT_ID_CP936, "GB 2312, Windows-936"},
        {FT_WinFNT_ID_CP950, "Big5, Windows-950"},
        {FT_WinFNT_ID_CP1253, "Greek, Windows-1253"},
        {FT_WinFNT_ID_CP1254, "Turkish, Windows-1254"},
        {FT_WinFNT_ID_CP1258, "Vietnamese, Windows-1258"},
        {FT_WinFNT_ID_CP1255, "Hebrew, Windows-1255"},
        {FT_WinFNT_ID_CP1256, "Arabic, Windows-1256"},
        {FT_WinFNT_ID_CP1257, "Baltic, Windows-1257"},
        {FT_WinFNT_ID_CP1251, "Cyrillic, Windows-1251"},
        {FT_WinFNT_ID_CP874, "Thai, Windows-874"},
        {FT_WinFNT_ID_CP1250, "Central European, Windows-1250"},
        {FT_WinFNT_ID_OEM, "OEM"},
    };
    std::string named = "Windows character set " + std::to_string(charset);
    for (const Charset& known : charsets) {
        if (known.number == charset) return named + " (" + known.name + ")";
    }
    return named;
}

// The encoding of the face's chosen map, for a face without a Unicode map:
// a BDF or PCF font's charset registry and encoding, a Windows raster font's
// character set, or else the map's own kind.
std::string encoding_name(FT_Face face) {
    const char* encoding = nullptr;
    const char* registry = nullptr;
    if (FT_Get_BDF_Charset_ID(face, &encoding, &registry) == 0 && encoding != nullptr && registry != nullptr) {
        return std::string("its encoding ") + registry + "-" + encoding + " (CHARSET_REGISTRY-CHARSET_ENCODING)";
    }
    if (FT_WinFNT_HeaderRec header; FT_Get_WinFNT_Header(face, &header) == 0) {
        return "its " + windows_charset_name(header.charset);
    }
    if (face->charmap == nullptr) return "no character map at all";
    switch (face->charmap->encoding) {
        case FT_ENCODING_APPLE_ROMAN:
            return "its Mac Roman map";
        case FT_ENCODING_SJIS:
            return "its Shift-JIS map";
        case FT_ENCODING_PRC:
            return "its GB 2312 map";
        case FT_ENCODING_BIG5:
            return "its Big5 map";
        case FT_ENCODING_WANSUNG:
            return "its Wansung map";
        case FT_ENCODING_JOHAB:
            return "its Johab map";
        case FT_ENCODING_ADOBE_STANDARD:
        case FT_ENCODING_ADOBE_EXPERT:
        case FT_ENCODING_ADOBE_CUSTOM:
        case FT_ENCODING_ADOBE_LATIN_1:
            return "its Adobe encoding";
        default:
            break;
    }
    return "its map for platform " + std::to_string(face->charmap->platform_id) + ", encoding " +
           std::to_string(face->charmap->encoding_id);
}

// Chooses the map codes are looked up in: Unicode where the font has it,
// else Microsoft's symbol map, else the font's first map (an old Windows or
// X11 bitmap font has only its own).
CodeMap choose_code_map(FT_Face face) {
    if (FT_Select_Charmap(face, FT_ENCODING_UNICODE) == 0) return {};
    if (FT_Select_Charmap(face, FT_ENCODING_MS_SYMBOL) == 0) {
        return {0xF000, "Microsoft's symbol map (code c at U+F000 + c, as Windows draws it)"};
    }
    if (face->num_charmaps > 0) FT_Set_Charmap(face, face->charmaps[0]);
    return {0, encoding_name(face)};
}

// The glyph of `code`; 0 when the font has none.
FT_UInt glyph_index(FT_Face face, const CodeMap& map, std::uint32_t code) {
    const FT_UInt index = FT_Get_Char_Index(face, map.offset + code);
    return index != 0 || map.offset == 0 ? index : FT_Get_Char_Index(face, code);
}

// Loads and draws codes 32 to 126 at the face's size.
bool draw_glyphs(FT_Face face, const CodeMap& map, std::vector<Glyph>& glyphs, std::vector<std::uint32_t>& missing,
                 std::string& problem) {
    glyphs.assign(font_source_last_code - font_source_first_code + 1, Glyph{});
    missing.clear();
    for (std::uint32_t code = font_source_first_code; code <= font_source_last_code; ++code) {
        Glyph& glyph = glyphs[code - font_source_first_code];
        const FT_UInt index = glyph_index(face, map, code);
        if (index == 0) {
            missing.push_back(code);
            continue;
        }
        FT_Error error = FT_Load_Glyph(face, index, FT_LOAD_TARGET_MONO);
        if (error == 0 && face->glyph->format != FT_GLYPH_FORMAT_BITMAP) {
            error = FT_Render_Glyph(face->glyph, FT_RENDER_MODE_MONO);
        }
        if (error != 0) {
            problem = "FreeType cannot draw code " + std::to_string(code) + ": " + freetype_reason(error);
            return false;
        }
        const FT_GlyphSlot slot = face->glyph;
        glyph.left = slot->bitmap_left;
        glyph.top = slot->bitmap_top;
        glyph.advance = static_cast<std::uint32_t>(std::clamp<FT_Pos>((slot->advance.x + 32) >> 6, 0, 255));
        if (const FT_Error convert_error = copy_bitmap(slot->library, slot->bitmap, glyph); convert_error != 0) {
            problem = "FreeType cannot draw code " + std::to_string(code) + ": its bitmap, of pixel mode " +
                      std::to_string(slot->bitmap.pixel_mode) +
                      ", does not convert to 8 bits a pixel: " + freetype_reason(convert_error);
            return false;
        }
        trim_to_ink(glyph);
    }
    return true;
}

// Whether any code from 33 to 126 (all but the blank) has ink. A font that
// draws none of them gives a table of blanks: a damaged file FreeType still
// opens, or a font without those characters.
bool draws_anything(const std::vector<Glyph>& glyphs) {
    return std::any_of(glyphs.begin() + 1, glyphs.end(), [](const Glyph& glyph) { return glyph.width != 0; });
}

// Where the glyphs go in their cells: the shift right that keeps all ink off
// the left of the cell, the baseline's row, and the cell's size.
struct CellLayout {
    std::int64_t shift = 0;
    std::int64_t baseline = 0;
    std::int64_t width = 0;
    std::int64_t height = 0;
};

CellLayout lay_out(FT_Face face, const std::vector<Glyph>& glyphs) {
    std::int64_t above = face->size->metrics.ascender >> 6;  // rows above the baseline
    std::int64_t below = -(face->size->metrics.descender >> 6);
    std::int64_t overhang = 0;
    for (const Glyph& glyph : glyphs) {
        if (glyph.width == 0 || glyph.rows == 0) continue;
        above = std::max<std::int64_t>(above, glyph.top);
        below = std::max<std::int64_t>(below, std::int64_t{glyph.rows} - glyph.top);
        overhang = std::max<std::int64_t>(overhang, -std::int64_t{glyph.left});
    }
    CellLayout layout;
    layout.shift = overhang;
    layout.baseline = std::max<std::int64_t>(above, 0);
    layout.height = std::max<std::int64_t>(layout.baseline + std::max<std::int64_t>(below, 0), 1);
    std::int64_t right = 0;
    for (const Glyph& glyph : glyphs) {
        if (glyph.width == 0 || glyph.rows == 0) continue;
        right = std::max(right, overhang + glyph.left + glyph.width);
    }
    layout.width = right + 1;  // the last column is never sampled
    return layout;
}

bool fits(const CellLayout& layout) {
    return layout.width * layout.height <= largest_cell_area;
}

// The largest pixel size below `size` whose cells fit, or 0: cells grow with
// the size, so a binary search finds it.
std::uint32_t largest_fitting_size(FT_Face face, const CodeMap& map, std::uint32_t size) {
    std::uint32_t low = 0;  // the largest size known to fit
    std::uint32_t high = std::min(size, largest_size_tried + 1);
    std::vector<Glyph> glyphs;
    std::vector<std::uint32_t> missing;
    std::string ignored;
    while (high - low > 1) {
        const std::uint32_t middle = low + (high - low) / 2;
        if (FT_Set_Pixel_Sizes(face, 0, middle) == 0 && draw_glyphs(face, map, glyphs, missing, ignored) &&
            fits(lay_out(face, glyphs))) {
            low = middle;
        } else {
            high = middle;
        }
    }
    return low;
}

}  // namespace

bool draw_font_grid(std::span<const std::uint8_t> file, const FontSourceOptions& options, FontGrid& grid,
                    std::string& problem) {
    FT_Library raw_library = nullptr;
    if (const FT_Error error = FT_Init_FreeType(&raw_library); error != 0) {
        problem = "FreeType cannot start: " + freetype_reason(error);
        return false;
    }
    const LibraryPtr library(raw_library);
    FT_Face raw_face = nullptr;
    FT_Error error = FT_New_Memory_Face(library.get(), file.data(), static_cast<FT_Long>(file.size()),
                                        static_cast<FT_Long>(options.face), &raw_face);
    FacePtr face(raw_face);
    if (error != 0 && options.face != 0) {
        // Tell a face that is not there from a file that is no font.
        FT_Face first = nullptr;
        if (FT_New_Memory_Face(library.get(), file.data(), static_cast<FT_Long>(file.size()), 0, &first) == 0) {
            const FacePtr owner(first);
            problem = "the file has " + std::to_string(first->num_faces) + " face" +
                      (first->num_faces == 1 ? "" : "s") + ", numbered from 0; there is no face " +
                      std::to_string(options.face);
            return false;
        }
    }
    if (error != 0) {
        problem = "FreeType cannot open it: " + freetype_reason(error);
        return false;
    }
    const CodeMap map = choose_code_map(face.get());
    if (options.size && (*options.size == 0 || *options.size > largest_size_tried)) {
        problem = "--size takes a pixel size from 1 to " + std::to_string(largest_size_tried);
        return false;
    }
    std::uint32_t size = 0;
    if (!choose_size(library.get(), file, face.get(), options, size, problem)) return false;

    std::vector<Glyph> glyphs;
    if (!draw_glyphs(face.get(), map, glyphs, grid.missing, problem)) return false;
    if (!draws_anything(glyphs)) {
        problem =
            "the font draws nothing for codes 33 to 126: the file may be damaged, the font may have no Latin "
            "characters, or another face of the file (--face N) may have them";
        return false;
    }
    const CellLayout layout = lay_out(face.get(), glyphs);
    if (!fits(layout)) {
        problem = "at " + std::to_string(size) + " px the cells would be " + std::to_string(layout.width) + " x " +
                  std::to_string(layout.height) + " pixels, 65,536 or more; ";
        if (FT_IS_SCALABLE(face.get())) {
            const std::uint32_t largest = largest_fitting_size(face.get(), map, size);
            problem +=
                largest == 0 ? "no size fits" : "the largest size that fits is " + std::to_string(largest) + " px";
        } else {
            problem += "choose a smaller strike";
        }
        return false;
    }

    const auto cell_width = static_cast<std::uint32_t>(layout.width);
    const auto cell_height = static_cast<std::uint32_t>(layout.height);
    const auto count = static_cast<std::uint32_t>(glyphs.size());
    const std::uint32_t rows = (count + cells_per_row - 1) / cells_per_row;
    grid.header = bff_grid_header(cells_per_row, rows, cell_width, cell_height,
                                  static_cast<std::uint8_t>(font_source_first_code));
    grid.pixels.assign(std::size_t{3} * grid.header.image_width * grid.header.image_height, 0);
    for (std::uint32_t i = 0; i < count; ++i) {
        const Glyph& glyph = glyphs[i];
        grid.header.char_widths[font_source_first_code + i] = static_cast<std::uint8_t>(glyph.advance);
        const std::int64_t cell_left = std::int64_t{i % cells_per_row} * cell_width;
        const std::int64_t cell_top = std::int64_t{i / cells_per_row} * cell_height;
        for (std::uint32_t y = 0; y < glyph.rows; ++y) {
            for (std::uint32_t x = 0; x < glyph.width; ++x) {
                if (glyph.ink[std::size_t{y} * glyph.width + x] == 0) continue;
                const std::int64_t px = cell_left + layout.shift + glyph.left + x;
                const std::int64_t py = cell_top + layout.baseline - glyph.top + y;
                const std::size_t at =
                    3 * (static_cast<std::size_t>(py) * grid.header.image_width + static_cast<std::size_t>(px));
                grid.pixels[at] = grid.pixels[at + 1] = grid.pixels[at + 2] = 255;
            }
        }
    }
    grid.family = face->family_name != nullptr ? face->family_name : "";
    grid.style = face->style_name != nullptr ? face->style_name : "";
    grid.size = size;
    grid.encoding = map.encoding;
    return true;
}
