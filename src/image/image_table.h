// The image table: a .bas constant holding a picture's size and every pixel's
// red, green and blue reduced to 6 bits. See docs/formats.md for every byte.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string_view>

#include "bmp/bmp.h"
#include "io/text_output.h"

// The largest width and height the table's 16-bit size fields can state.
inline constexpr std::uint32_t image_table_max_side = 65535;

// Whether the table goes to the device's flash memory: more than 15000 pixel
// values (3 x width x height, formed without overflow).
bool image_table_in_flash(std::uint32_t width, std::uint32_t height);

// Writes the image table of a 24-bit `image` as the constant `constant_name`$.
// False, with nothing written, for another depth; false, with the table cut
// short, for a record whose pixel rows do not hold its width (only a record
// filled by hand can be such).
bool write_image_table(const BmpImage& image, std::string_view constant_name, TextOutput& out);

// Row y (0 the top row) of a picture: blue, green and red of each pixel.
using ImageRow = std::function<std::span<const std::uint8_t>(std::uint32_t y)>;

// The same for any picture of width x height pixels given row by row: false,
// with the table cut short, for a row that does not hold the width.
bool write_image_table(std::uint32_t width, std::uint32_t height, const ImageRow& row, std::string_view constant_name,
                       TextOutput& out);
