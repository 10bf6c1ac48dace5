// The tests' fixtures: fresh folders, files, and inputs drawn in code (BFF
// fonts through the converter's own encoder, BMP files byte by byte).
#pragma once

#include <array>
#include <cstdint>
#include <array>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "font/bff.h"
#include "font/font_table.h"

namespace test {

using Bytes = std::vector<std::uint8_t>;

// A fresh empty folder, removed with everything in it at the end of the test.
struct TempDir {
    std::filesystem::path path;
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::filesystem::path operator/(const std::string& name) const { return path / name; }
    // The file's name as the BMP module takes it.
    std::string file(const std::string& name) const { return (path / name).string(); }
};

std::string read_file(const std::filesystem::path& path);
// The bytes of a file, or of a buffer of any kind, as Bytes to compare.
Bytes read_bytes(const std::filesystem::path& path);
inline Bytes bytes_of(std::span<const std::uint8_t> bytes) {
    return Bytes(bytes.begin(), bytes.end());
}
void write_file(const std::filesystem::path& path, std::string_view bytes);
void write_file(const std::filesystem::path& path, const Bytes& bytes);
// The path of a UTF-8 file name, on every platform.
std::filesystem::path utf8_path(const std::string& name);
// The names in `folder`, as UTF-8, sorted.
std::vector<std::string> folder_entries(const std::filesystem::path& folder);

// The lines of `text`, without their line feeds; the part after the last line
// feed is the last element.
std::vector<std::string> lines_of(const std::string& text);

// --- Fonts --------------------------------------------------------------------

// A BFF font drawn in code: a picture of image_width x image_height pixels,
// all clear, with `first_char` 32 unless changed.
struct FontPicture {
    BffHeader header;
    Bytes pixels;  // three bytes per pixel

    FontPicture(std::uint32_t image_width, std::uint32_t image_height, std::uint32_t cell_width,
                std::uint32_t cell_height);
    // Sets pixel (x, y) to 255, 255, 255.
    void set(std::uint32_t x, std::uint32_t y);
    // Sets every pixel of the picture.
    void fill();
    Bytes file() const { return bff_encode(header, pixels); }
};

// The two 9 x 9 cells side by side: a diagonal for code 32, all set for 33.
FontPicture two_cell_font();
// `picture` packed and written by `writer` under `name`; the packing is
// expected to succeed.
std::string format_font(const FontPicture& picture, std::string_view name, FontWriter writer);

// Its font table under the name tiny, byte for byte.
extern const std::string tiny_font_table;

// --- BMP files ------------------------------------------------------------------
//
// The builder writes the header at the published offsets on its own, without
// the BMP module's layout table, so a slip in that table shows up as a failure.

// Every header field of a BMP file, then what follows the header. Start from
// bmp_file() for a valid file and change what a test is about.
struct TestBmp {
    std::uint16_t signature = 19778;
    std::uint32_t total_size = 0;
    std::uint16_t reserved_a = 0;
    std::uint16_t reserved_b = 0;
    std::uint32_t pixel_offset = 54;
    std::uint32_t info_size = 40;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint16_t planes = 1;
    std::uint16_t depth = 24;
    std::uint32_t compression = 0;
    std::uint32_t image_size = 0;
    std::uint32_t x_pixels_per_metre = 0;
    std::uint32_t y_pixels_per_metre = 0;
    std::uint32_t colours_used = 0;
    std::uint32_t colours_important = 0;

    Bytes palette;   // written right after the header
    Bytes gap;       // then these
    Bytes pixels;    // then the pixel rows
    Bytes trailing;  // then bytes a reader should ignore

    Bytes bytes() const;
};

// Recognisable, position-dependent bytes: a byte read from the wrong place
// shows.
Bytes pattern(std::size_t count, std::uint8_t seed);

// width * depth / 8 rounded up to a multiple of 4.
std::uint32_t padded_row(std::uint32_t width, std::uint16_t depth);

// A valid uncompressed file: exact image_size and total_size, a patterned
// palette at 8 bits and patterned pixel rows.
TestBmp bmp_file(std::uint32_t width, std::uint32_t height, std::uint16_t depth);

// --- BMP files of every common variant --------------------------------------------
//
// A companion of TestBmp for the wider reader (bmp/bmp_picture.h): any header
// size, depth, palette, masks, RLE data and top-down rows, written byte by
// byte at the published offsets from a list of pixels, again without the
// module's code.

// 8-bit red, green, blue and alpha.
struct Rgba {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    std::uint8_t alpha = 255;
    bool operator==(const Rgba&) const = default;
};

// A picture as a list of pixels, rows from the top.
struct RgbaPicture {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<Rgba> pixels;
    // The pixels as bytes: red, green, blue, alpha each.
    Bytes bytes() const;
};

// Every field of a BMP file of any variant, then what follows its header.
// Fields that lie past the end of an information header of info_size bytes
// are not written; masks past it are written right after it.
struct TestBmpVariant {
    std::uint16_t signature = 19778;
    std::uint32_t total_size = 0;
    std::optional<std::uint32_t> pixel_offset;  // unset: right after header, masks, palette and gap
    std::uint32_t info_size = 40;
    std::int32_t width = 0;   // 16 bits, unsigned, in the 12-byte header
    std::int32_t height = 0;  // negative: rows top-down
    std::uint16_t planes = 1;
    std::uint16_t depth = 24;
    std::uint32_t compression = 0;  // 12-byte header: not written
    std::uint32_t image_size = 0;
    std::uint32_t colours_used = 0;
    std::array<std::uint32_t, 4> masks{};  // red, green, blue, alpha at offsets 54, 58, 62, 66
    std::uint32_t mask_count = 0;          // how many of them the file holds: 0, 3 or 4

    Bytes palette;  // as stored: 3 bytes an entry with the 12-byte header, else 4
    Bytes gap;
    Bytes pixels;  // the pixel rows or RLE data
    Bytes trailing;

    std::uint32_t data_offset() const;  // pixel_offset, or where the pixels follow
    Bytes bytes() const;
};

// How a picture is to be stored.
struct BmpEncoding {
    std::uint32_t info_size = 40;
    std::uint16_t depth = 24;
    std::uint32_t compression = 0;  // 0; 1 or 2 (RLE8, RLE4); 3 or 6 (bit fields)
    bool top_down = false;
    // With bit fields, how 16 and 32-bit pixels are packed; without, the
    // fixed masks of the depth are used. Bits outside every mask are filled
    // with a pattern that the reader must ignore.
    std::array<std::uint32_t, 4> masks{};
    // At 1, 4 and 8 bits: the colours; each pixel is stored as the index of
    // its colour. colours_used is the count when it is below 2^depth, else 0.
    std::vector<Rgba> palette;
};

// The picture stored as `encoding` says. A channel of n bits stores an 8-bit
// value v as v x (2^n - 1) / 255 rounded, so a picture whose values are on
// that grid reads back exactly. RLE data paint runs of one index (2 or more
// pixels), absolute runs of mixed ones (3 or more), pass over transparent
// pixels (alpha 0, which must be 0, 0, 0, 0 to read back) with deltas, an
// end of line or an end of bitmap, and end every row but the last with an
// end of line and the last with an end of bitmap. Throws when a pixel's
// colour is not in the palette.
TestBmpVariant encode_bmp(const RgbaPicture& picture, const BmpEncoding& encoding);

// --- BDF fonts ------------------------------------------------------------------

// A glyph of a BDF font: its code, advance (DWIDTH), bounding box (BBX: the
// ink's size and its offset from the pen and the baseline) and its ink, rows
// from the top, as many strings of '#' and '.' as it is high.
struct BdfGlyph {
    std::uint32_t code = 0;
    std::uint32_t advance = 0;
    std::int32_t x_offset = 0;
    std::int32_t y_offset = 0;
    std::vector<std::string> rows;
    std::uint32_t width() const { return rows.empty() ? 0 : static_cast<std::uint32_t>(rows[0].size()); }
    std::uint32_t height() const { return static_cast<std::uint32_t>(rows.size()); }
};

// What a BDF font says of itself besides its glyphs and its ascent and
// descent.
struct BdfProperties {
    std::optional<std::int32_t> pixel_size;  // PIXEL_SIZE; ascent + descent unless given
    std::string registry = "ISO10646";       // CHARSET_REGISTRY and CHARSET_ENCODING:
    std::string encoding = "1";              // Unicode unless given
};

// The text of a BDF font of `glyphs` with this ascent and descent.
std::string bdf_font(const std::vector<BdfGlyph>& glyphs, std::int32_t ascent, std::int32_t descent,
                     const BdfProperties& properties = {});

// A glyph for every code from 32 to 126: random ink of sizes from 1 x 1 to
// 7 x 9, offsets from -2 to 2 across and -3 to 3 up, advances 0 to 9; no ink
// for the blank.
std::vector<BdfGlyph> random_bdf_glyphs(std::uint32_t seed);

// --- PNG files ------------------------------------------------------------------

// A PNG read as 8-bit red, green and blue, rows from the top.
struct PngPicture {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    Bytes rgb;
};

// Reads the PNG in `bytes` with libpng; 0 x 0 when it is not one.
PngPicture decode_png(std::string_view bytes);

// A PNG to write: every sample as stored (1 to 16 bits), pixel by pixel,
// channel by channel, rows from the top.
struct PngContent {
    std::uint32_t width = 1;
    std::uint32_t height = 1;
    int colour_type = 2;  // PNG_COLOR_TYPE_*: 0 grey, 2 RGB, 3 palette, 4 grey and alpha, 6 RGBA
    int bit_depth = 8;
    bool interlaced = false;
    std::vector<std::uint16_t> samples;
    std::vector<std::array<std::uint8_t, 3>> palette;  // colour type 3
    std::vector<std::uint8_t> palette_alpha;           // its tRNS, entry by entry
    std::vector<std::uint16_t> transparent;            // grey or RGB tRNS: the one transparent colour
    bool gamma_chunk = false;                          // a gAMA chunk of 1/1.0, which readers must ignore
};

// The PNG file, written with libpng.
Bytes encode_png(const PngContent& content);

}  // namespace test
