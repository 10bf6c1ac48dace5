// A picture as the --image mode reads it, whatever file it came from: 8-bit
// red, green, blue and alpha for every pixel, rows from the top.
#pragma once

#include <cstdint>

#include "io/byte_buffer.h"

struct Rgb {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

struct RgbaPicture {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    ByteBuffer rgba;  // width x height x 4 bytes
};

// The largest side the image table's size bytes can state; pictures past it
// are refused before anything is allocated for their pixels.
inline constexpr std::uint32_t picture_max_side = 65535;
