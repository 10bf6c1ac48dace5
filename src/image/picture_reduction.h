// A picture made ready for the image table a row at a time: each pixel
// composited over a background by its alpha, then every channel reduced to
// the 6 bits the device shows, plainly or with Floyd-Steinberg dithering.
#pragma once

#include <cstdint>
#include <span>

#include "image/row_dither.h"
#include "io/byte_buffer.h"
#include "picture/picture.h"

// Each channel over the background's: (c x a + bg x (255 - a) + 127) / 255.
constexpr std::uint8_t composite(std::uint8_t channel, std::uint8_t alpha, std::uint8_t background) {
    return static_cast<std::uint8_t>((channel * alpha + background * (255 - alpha) + 127) / 255);
}

// A reduction under way: what it was asked for, the dithering's errors, and
// the row it gives.
struct PictureReduction {
    std::uint32_t width = 0;
    PixelLayout layout = PixelLayout::Rgba;
    Rgb background;
    bool dither = false;
    RowDither dithering;
    ByteBuffer rgb;  // the reduced row
};

// A reduction of the picture `head` describes, over `background`, dithered
// or not.
PictureReduction start_reduction(const PictureHead& head, Rgb background, bool dither);

// Whether the picture's rows can go to the image table as they come: an
// opaque picture (RGB or BGR rows) that is not dithered has nothing to
// composite or diffuse, and the table's own reduction does the rest.
bool rows_need_no_reduction(const PictureReduction& reduction);

// The picture's next row (the top one first; width pixels in the head's
// layout) ready for the image table: red, green and blue of each pixel,
// composited over the background. Each channel is kept whole for the table's
// own reduction (the 8-bit value shifted right by two, as -b reduces); or,
// with dithering, set to the 6-bit level that Floyd-Steinberg error diffusion
// chooses (image/row_dither.h), shifted back left, so that the table's
// reduction gives that level. The row given back holds until the next call.
std::span<const std::uint8_t> reduce_row(PictureReduction& reduction, std::span<const std::uint8_t> row);
