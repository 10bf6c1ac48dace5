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

#include "picture/picture.h"

// Whether `file` begins with the PNG signature.
bool is_png(std::span<const std::uint8_t> file);

enum class PngResult { Read, Refused, NoMemory };

// Decodes the PNG in `file`, handing its rows to `sink` from the top: RGB for
// a picture that cannot be transparent (no alpha channel, no tRNS), else
// RGBA. A picture that is not interlaced goes to the sink a row at a time as
// libpng decodes it, so that memory is a row or two whatever its height; an
// interlaced one, whose passes each fill in rows all over the picture, is
// decoded whole first (3 or 4 bytes a pixel). `has_alpha` tells, once every
// row is read, whether any pixel is not fully opaque.
//
// Refused, with the reason in `problem` (libpng's words where it finds the
// fault), for a file that is no PNG, is cut short or corrupt, is larger than
// the sink takes (picture_refusal: 65,535 pixels a side for a table, more
// when it is to be resized), or claims more pixels than its compressed data
// could hold (before anything is allocated for them). A fault in the data
// shows only when libpng reaches it, so a refusal may follow rows already
// handed over: they are to be dropped. NoMemory, with its reason, also for
// std::bad_alloc thrown by the sink.
PngResult read_png_rows(std::span<const std::uint8_t> file, const PictureSink& sink, bool& has_alpha,
                        std::string& problem);

// The same, gathered into `picture` (empty unless Read).
PngResult read_png(std::span<const std::uint8_t> file, RgbaPicture& picture, std::string& problem);
