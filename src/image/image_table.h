// The image table: a .bas constant holding a picture's size and every pixel's
// red, green and blue reduced to 6 bits. See docs/formats.md for every byte.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "io/text_output.h"

// The largest width and height the table's 16-bit size fields can state.
inline constexpr std::uint32_t image_table_max_side = 65535;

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
