// PNG files of every colour type and bit depth, read with libpng: palette,
// grey, grey and alpha, RGB and RGBA, 1 to 16 bits, interlaced or not, with
// palette and grey transparency (tRNS). 16-bit channels keep their high byte,
// and no colour management is done: the stored values are used, as the device
// shows them. Only IHDR, PLTE, tRNS, IDAT and IEND are read; every other chunk
// (gamma, ICC profiles, text...) is passed over unread and unstored, so that
// what libpng allocates does not follow the lengths chunks claim.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "image/picture.h"

// Whether `file` begins with the PNG signature.
bool is_png(std::span<const std::uint8_t> file);

enum class PngResult { Read, Refused, NoMemory };

// Decodes the PNG in `file` into `picture`. Refused, with the reason in
// `problem` (libpng's words where it finds the fault), for a file that is no
// PNG, is cut short or corrupt, is wider or taller than 65,535 pixels, or
// claims more pixels than its compressed data could hold (before anything is
// allocated for them).
PngResult read_png(std::span<const std::uint8_t> file, RgbaPicture& picture, std::string& problem);
