// Reading an image table back: the picture the device gets from it. Height
// and width come from the four size bytes, then red, green and blue per
// pixel at 6 bits, top row first. A 6-bit value v stands for the 8-bit value
// (v << 2) | (v >> 4).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tables/table_text.h"

struct ImageTableContents {
    std::string name;  // the constant's name, without its `$`
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool flash = false;                // written as `constant flash`
    std::vector<std::uint8_t> values;  // red, green, blue of every pixel, 0 to 63
};

// The 8-bit value a 6-bit channel value stands for.
constexpr std::uint8_t channel_from_6_bits(std::uint8_t value) {
    return static_cast<std::uint8_t>(value << 2 | value >> 4);
}

// Reads `text` as an image table exactly as the converter writes it (line
// ends may be CRLF, and the constant's name any bytes): the flash form where
// the size calls for it, three values from 0 to 63 for every pixel, a line
// break after every 6th pixel, and the closing. False, with the line and the
// reason in `error`, for anything else.
bool read_image_table(std::string_view text, ImageTableContents& table, TableError& error);
