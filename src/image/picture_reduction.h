// A picture made ready for the image table: each pixel composited over a
// background by its alpha, then every channel reduced to the 6 bits the
// device shows, plainly or with Floyd-Steinberg dithering.
#pragma once

#include <cstdint>
#include <span>

#include "image/picture.h"

// Each channel over the background's: (c x a + bg x (255 - a) + 127) / 255.
constexpr std::uint8_t composite(std::uint8_t channel, std::uint8_t alpha, std::uint8_t background) {
    return static_cast<std::uint8_t>((channel * alpha + background * (255 - alpha) + 127) / 255);
}

// The 8-bit value a 6-bit level stands for.
constexpr std::uint8_t level_value(std::uint32_t level) {
    return static_cast<std::uint8_t>(level << 2 | level >> 4);
}

// A picture as the image table writer takes it: blue, green and red of every
// pixel, rows from the top, 3 bytes a pixel without padding.
struct TablePicture {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    ByteBuffer bgr;
    std::span<const std::uint8_t> row(std::uint32_t y) const {
        return std::span(bgr).subspan(std::size_t{3} * width * y, std::size_t{3} * width);
    }
};

// `picture`'s pixels, in its own buffer, composited over `background`. Each
// channel is kept whole for the table's own reduction (the 8-bit value
// shifted right by two, as -b reduces); or, with `dither`, set to the 6-bit
// level that Floyd-Steinberg error diffusion chooses, measuring the error
// against the value each level stands for, and shifted back left, so that
// the table's reduction gives that level.
TablePicture reduce_picture(RgbaPicture&& picture, Rgb background, bool dither);
