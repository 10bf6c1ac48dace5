#include "font/freetype_font.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BITMAP_H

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
    bool present = false;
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

// A bitmap face's strikes, as "10, 12 px".
std::string strike_heights(FT_Face face) {
    std::string heights;
    for (FT_Int strike = 0; strike < face->num_fixed_sizes; ++strike) {
        heights += (heights.empty() ? "" : ", ") + std::to_string(face->available_sizes[strike].height);
    }
    return heights + " px";
}

bool has_strike(FT_Face face, std::uint32_t height) {
    for (FT_Int strike = 0; strike < face->num_fixed_sizes; ++strike) {
        if (static_cast<std::uint32_t>(face->available_sizes[strike].height) == height) return true;
    }
    return false;
}

// The faces looked at for a strike the chosen face lacks. A FON file's faces
// are mostly its sizes, a handful of them.
constexpr FT_Long largest_faces_surveyed = 64;

// Why face `number` of a file of several faces has no strike of `height`
// px: the first other face that can draw that size (a scalable face, or one
// with that strike), or else what every face has.
std::string strike_in_other_faces(FT_Library library, std::span<const std::uint8_t> file, FT_Face chosen,
                                  std::uint32_t number, std::uint32_t height) {
    const std::string px = std::to_string(height) + " px";
    const std::string plain =
        "face " + std::to_string(number) + " has no strike of " + px + ", only " + strike_heights(chosen);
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
        if (has_strike(face.get(), height)) {
            return plain + "; face " + std::to_string(other) + " has one: give --face " + std::to_string(other);
        }
        every += (every.empty() ? "" : ", face ") + std::to_string(other) + " has " + strike_heights(face.get());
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
    for (FT_Int strike = 0; strike < face->num_fixed_sizes; ++strike) {
        const std::uint32_t height = static_cast<std::uint32_t>(face->available_sizes[strike].height);
        if (!options.size || *options.size == height) {
            if (const FT_Error error = FT_Select_Size(face, strike); error != 0) {
                problem =
                    "FreeType cannot select the strike of " + std::to_string(height) + " px: " + freetype_reason(error);
                return false;
            }
            size = height;
            return true;
        }
    }
    problem = face->num_faces > 1 ? strike_in_other_faces(library, file, face, options.face, *options.size)
                                  : "the font has no strike of " + std::to_string(*options.size) + " px; it has " +
                                        strike_heights(face);
    return false;
}

// Loads and draws codes 32 to 126 at the face's size.
bool draw_glyphs(FT_Face face, std::vector<Glyph>& glyphs, std::vector<std::uint32_t>& missing, std::string& problem) {
    glyphs.assign(font_source_last_code - font_source_first_code + 1, Glyph{});
    missing.clear();
    for (std::uint32_t code = font_source_first_code; code <= font_source_last_code; ++code) {
        Glyph& glyph = glyphs[code - font_source_first_code];
        const FT_UInt index = FT_Get_Char_Index(face, code);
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
        glyph.present = true;
        glyph.left = slot->bitmap_left;
        glyph.top = slot->bitmap_top;
        glyph.advance = static_cast<std::uint32_t>(std::clamp<FT_Pos>((slot->advance.x + 32) >> 6, 0, 255));
        if (const FT_Error convert_error = copy_bitmap(slot->library, slot->bitmap, glyph); convert_error != 0) {
            problem = "FreeType cannot draw code " + std::to_string(code) + ": its bitmap, of pixel mode " +
                      std::to_string(slot->bitmap.pixel_mode) +
                      ", does not convert to 8 bits a pixel: " + freetype_reason(convert_error);
            return false;
        }
    }
    return true;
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
std::uint32_t largest_fitting_size(FT_Face face, std::uint32_t size) {
    std::uint32_t low = 0;  // the largest size known to fit
    std::uint32_t high = std::min(size, largest_size_tried + 1);
    std::vector<Glyph> glyphs;
    std::vector<std::uint32_t> missing;
    std::string ignored;
    while (high - low > 1) {
        const std::uint32_t middle = low + (high - low) / 2;
        if (FT_Set_Pixel_Sizes(face, 0, middle) == 0 && draw_glyphs(face, glyphs, missing, ignored) &&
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
    // Codes are Unicode characters; a font without a Unicode map (an old
    // Windows bitmap font) is read through its own first map, whose codes 32
    // to 126 are ASCII as well.
    if (FT_Select_Charmap(face.get(), FT_ENCODING_UNICODE) != 0 && face->num_charmaps > 0) {
        FT_Set_Charmap(face.get(), face->charmaps[0]);
    }
    if (options.size && (*options.size == 0 || *options.size > largest_size_tried)) {
        problem = "--size takes a pixel size from 1 to " + std::to_string(largest_size_tried);
        return false;
    }
    std::uint32_t size = 0;
    if (!choose_size(library.get(), file, face.get(), options, size, problem)) return false;

    std::vector<Glyph> glyphs;
    if (!draw_glyphs(face.get(), glyphs, grid.missing, problem)) return false;
    const CellLayout layout = lay_out(face.get(), glyphs);
    if (!fits(layout)) {
        problem = "at " + std::to_string(size) + " px the cells would be " + std::to_string(layout.width) + " x " +
                  std::to_string(layout.height) + " pixels, 65,536 or more; ";
        if (FT_IS_SCALABLE(face.get())) {
            const std::uint32_t largest = largest_fitting_size(face.get(), size);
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
    return true;
}
