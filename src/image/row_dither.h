// Floyd-Steinberg error diffusion of a picture's red, green and blue to the
// 6-bit levels the device shows, a row at a time from the top.
//
// The error of a pixel goes 7/16 to the right, 3/16 down left, 5/16 down and
// 1/16 down right. Errors are kept in sixteenths of an 8-bit step, in
// integers, so that every build gives the same levels: the value wanted is
// the channel x 16 plus the errors that reached it, divided by 16 with the
// remainder rounded half away from zero; the level chosen is the one whose
// value (channel_from_6_bits) is nearest, and the error is what the level misses the
// wanted value by (before any clamping to the levels' range).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

// The errors carried into the row being dithered and into the one below it:
// four small integers a pixel (red, green, blue and one unused), with a pixel
// of room at either end.
struct RowDither {
    std::uint32_t width = 0;
    std::vector<std::uint16_t> current;
    std::vector<std::uint16_t> next;
};

RowDither start_row_dither(std::uint32_t width);

// Dithers the next row in place: `rgb` holds red, green and blue bytes of
// width pixels; each becomes its level shifted left by two, so that the
// image table's reduction (the value shifted right by two) gives that level.
// A row of fewer pixels is left as it is.
void dither_row(RowDither& dither, std::span<std::uint8_t> rgb);
