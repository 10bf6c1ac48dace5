// Plain, independent readings of the converter's formats, for the tests and
// the fuzz targets to check the converter against. Each is written from the
// published layout in the most direct way (fixed offsets, one pixel or one
// character at a time), shares no code with the converter and includes none
// of its headers, so that a wrong rule in the converter shows up as a
// disagreement rather than being repeated here.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace model {

// --- BMP files as the converter's BMP module reads them ----------------------

// What a plain header reading says of a BMP file: the status the loader
// reports (0 success, 2 no pixel bytes, 5 unsupported variant, 6 malformed),
// and for an accepted file where its rows are: row y (0 = top) is the
// `row_bytes` bytes at pixel_start + (height - 1 - y) * stride.
struct BmpReading {
    int status = 6;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint16_t depth = 0;
    std::uint64_t pixel_start = 0;  // file offset of the first stored row
    std::uint64_t stride = 0;       // the padded row length
    std::uint64_t row_bytes = 0;    // width * depth / 8
    std::uint64_t image_size = 0;   // the pixel bytes read (derived when the field is 0)
};
BmpReading read_bmp(std::span<const std::uint8_t> file);

// --- BMP files of every common variant, decoded to RGBA -----------------------

// What the wider BMP reader should make of a file: the status (0 decoded,
// 5 unsupported variant, 6 malformed) and, when decoded, the picture as 8-bit
// red, green, blue and alpha, rows from the top.
struct BmpPictureReading {
    int status = 6;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool has_alpha = false;
    std::vector<std::uint8_t> rgba;
};

// Decodes the file pixel by pixel from fixed offsets: headers of 12 to 124
// bytes; 1, 4 and 8 bits through the palette (an index past it is opaque
// black), 16, 24 and 32 bits through masks (fixed ones without bit fields);
// RLE8 and RLE4 with pixels the codes skip transparent; rows bottom-up or
// top-down. Refusals follow the reader's contract (bmp/bmp_picture.h) in its
// order; a picture past 65,535 a side is refused before anything is decoded.
BmpPictureReading decode_bmp_picture(std::span<const std::uint8_t> file);

// --- BFF fonts and their packing ---------------------------------------------

// The figures of a font as its header gives them, and which cells are packed:
// `packed` cells from cell 0, cell i holding code first_char + i.
struct FontReading {
    bool valid = false;                          // false: the converter refuses the font
    std::array<std::uint8_t, 9> table_header{};  // the nine header bytes of the font table
    std::uint32_t record_size = 0;
    std::uint32_t packed = 0;
    std::vector<std::uint8_t> records;  // the packed records, one after another
};

// Reads the header and packs every packed cell pixel by pixel. A font is
// invalid when it is shorter than its header, a cell side is 0, a cell holds
// 65,536 pixels or more, or a pixel that packing samples lies past the end of
// the file.
FontReading pack_font(std::span<const std::uint8_t> file);

// --- The font writers' texts ---------------------------------------------------

// The bytes of a font table text written for the constant `name`: the nine
// header bytes and every record byte after them, in order. Empty when the
// text is not laid out exactly as the font table is (prefix, "0x%02x," items,
// a break after the header and after every 14 record bytes, the closing).
std::optional<std::vector<std::uint8_t>> parse_font_table(std::string_view text, std::string_view name);

// The C-array text written for the array `name`: the nine header numbers
// (bytes per glyph as one number, so eight values) and the records, each
// checked against its label, which carries code first_char + i as one raw
// byte. Empty when the text is not laid out so.
struct CArrayReading {
    std::vector<std::uint32_t> header;  // the eight numbers of the first line
    std::vector<std::vector<std::uint8_t>> records;
};
std::optional<CArrayReading> parse_c_array(std::string_view text, std::string_view name, std::uint8_t first_char);

// --- What the device draws ------------------------------------------------------

// A picture: width x height pixels of red, green and blue, rows from the top.
struct Picture {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> rgb;
};

// One line of `codes` drawn from a font table's bytes (the nine header bytes
// and the records, as parse_font_table gives them), bit by bit: record
// code - 32, its glyph of glyph_width x glyph_height bits after its width
// byte, most significant bit first, drawn black at the pen on white, the pen
// moving on by the width byte; the picture as wide as the widths' sum.
Picture text_line(std::span<const std::uint8_t> table, std::span<const std::uint32_t> codes);

// --- Dithering ------------------------------------------------------------------

// `picture` dithered to the device's 6-bit levels by Floyd-Steinberg error
// diffusion as the textbook states it, over an array of errors as large as
// the picture: pixels from the top row down, left to right; in sixteenths of
// an 8-bit step, the value wanted is 16 x the channel plus the errors that
// reached it divided by 16 (the remainder rounded half away from zero); the
// level chosen is the one whose value (l << 2 | l >> 4) x 16 is nearest the
// wanted value clamped to 0 to 255 x 16, of two as near the one that
// (clamped x 63 + 2040) / 4080 gives; the error, the wanted value less the
// level's, goes 7/16 to the right, 3/16 down left, 5/16 down, 1/16 down
// right. Each channel of the result is its level shifted left by two.
Picture floyd_steinberg(const Picture& picture);

// --- PNG files ------------------------------------------------------------------

// A PNG decoded the plain way (zlib for the compressed data, everything else
// by hand) to 8-bit red, green, blue and alpha, rows from the top: palettes
// and tRNS applied, samples below 8 bits scaled to 8 (v x 255 / (2^n - 1)),
// 16-bit samples cut to their high byte, no gamma. It is written for the
// well-formed PNGs the tests make: every colour type and depth, either
// interlacing, IDAT split anywhere, one PLTE and one tRNS before the data,
// and ancillary chunks it passes over. Anything else is empty: a bad
// signature, CRC, filter or size, data that end early, a chunk twice or out
// of its place. What libpng makes of such files is checked against libpng's
// own reading (libpng_reading.h), not against this one.
struct RgbaPicture {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> rgba;
};
std::optional<RgbaPicture> read_png(std::span<const std::uint8_t> file);

// The CRC a PNG chunk of this type and data carries.
std::uint32_t png_chunk_crc(std::span<const std::uint8_t> type_and_data);

// --- Turning and scaling pictures --------------------------------------------------

// `picture` as the EXIF orientation (1 to 8; others as 1), then a clockwise
// turn of `rotate` degrees (0, 90, 180, 270), then a mirror image ('h'
// left-right, 'v' top-bottom, 0 none) leave it, each done as the standard
// words it: quarter turns and left-right mirrors, one pixel at a time.
RgbaPicture turn_picture(const RgbaPicture& picture, std::uint8_t orientation, std::uint32_t rotate, char flip);

// The source pixel whose span holds the centre of pixel `at` of a side of
// `source` pixels scaled to `scaled`, found by search: the largest s with
// s <= (at + 0.5) x source / scaled.
std::uint32_t nearest_pixel(std::uint64_t at, std::uint64_t scaled, std::uint32_t source);

}  // namespace model
