// The image table: a .bas constant holding a picture's size and every pixel's
// red, green and blue reduced to 6 bits, written as a picture's rows come and
// read back as the device gets it. See docs/formats.md for every byte.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "io/text_output.h"
#include "tables/table_text.h"

// The table's text, piece by piece: an empty line and "constant ", "flash "
// for a table that goes to flash memory, the constant's name, "$ { ", the
// four size values and a continuation, then ",V" for every channel value of
// every pixel (a continuation after every 6th pixel of the picture), and the
// closing. Its width and height are at most picture_max_side
// (picture/picture.h), what the 16-bit size fields can state.
inline constexpr std::string_view image_table_opening = "\nconstant ";
inline constexpr std::string_view image_table_flash = "flash ";
inline constexpr std::string_view image_table_size_opening = "$ { ";
inline constexpr std::uint32_t image_table_pixels_per_line = 6;
inline constexpr std::string_view image_table_closing = " }\n";

// The 8-bit value a 6-bit channel value v stands for: (v << 2) | (v >> 4).
constexpr std::uint8_t channel_from_6_bits(std::uint32_t value) {
    return static_cast<std::uint8_t>(value << 2 | value >> 4);
}

// Whether `text` begins as an image table does (what a preview goes by): with
// an empty line, whichever its line end.
bool is_image_table_text(std::string_view text);

// Whether the table goes to the device's flash memory: more than 15000 pixel
// values (3 x width x height, formed without overflow).
bool image_table_in_flash(std::uint32_t width, std::uint32_t height);

// Writes the image table of a picture as its rows come.
// image_table_begin writes the table's opening (its constant and the size);
// then each row goes to image_table_put_row, the top one first; then
// image_table_end closes the table.
struct ImageTableWriter {
    TextOutput* out = nullptr;
    std::uint32_t width = 0;
    std::uint32_t line_pixels = 0;  // pixels on the line the last row left open
    bool by_pairs = false;          // large pictures: two channels at a time
};

ImageTableWriter image_table_begin(TextOutput& out, std::uint32_t width, std::uint32_t height,
                                   std::string_view constant_name);

// How a row holds each pixel's channels: blue, green, red as BMP files store
// them (-b), or red, green, blue.
enum class ChannelOrder { Bgr, Rgb };

// Writes the next row: 3 x width bytes of 8-bit channels in `order`. False,
// with nothing written, for a row that does not hold the width.
template <ChannelOrder order>
bool image_table_put_row(ImageTableWriter& table, std::span<const std::uint8_t> row);

void image_table_end(ImageTableWriter& table);

// Reading an image table back: the picture the device gets from it. Height
// and width come from the four size bytes, then red, green and blue per
// pixel at 6 bits, top row first.

struct ImageTableContents {
    std::string name;  // the constant's name, without its `$`
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool flash = false;                // written as `constant flash`
    std::vector<std::uint8_t> values;  // red, green, blue of every pixel, 0 to 63
};

// Reads `text` as an image table exactly as the converter writes it (line
// ends may be CRLF, and the constant's name any bytes): the flash form where
// the size calls for it, three values from 0 to 63 for every pixel, a line
// break after every 6th pixel, and the closing. False, with the line and the
// reason in `error`, for anything else.
bool read_image_table(std::string_view text, ImageTableContents& table, TableError& error);
