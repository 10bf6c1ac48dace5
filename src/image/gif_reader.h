// GIF files read with giflib: the first image of the file, on its logical
// screen. Pixels of the screen outside that image, and pixels of the index a
// graphics control extension before it names transparent, are transparent;
// an image reaching past the screen is cut to it. Interlaced images, local
// and global colour tables; an index past its colour table is black, as
// most viewers show it. A screen of no width or height takes the image's
// right or bottom edge. Later images are counted, not decoded.
#pragma once

#include <cstdint>
#include <span>

#include "image/picture_reading.h"
#include "picture/picture.h"

// Whether `file` begins with a GIF signature ("GIF87a" or "GIF89a").
bool is_gif(std::span<const std::uint8_t> file);

// LZW at its best turns 12 bits into a string of about 4,090 pixels: a
// picture of more pixels than this many times its file's bytes cannot be in it.
inline constexpr std::uint64_t gif_most_pixels_per_byte = 2800;

// Decodes the GIF in `file`, handing its screen's rows to `sink` from the top
// as RGBA; `reading.images` counts the images in the file. Refused, with the
// reason in `reading.problem` (giflib's words where it finds the fault), for a
// file that is no GIF, holds no image, has no colour table for its first
// image, or is cut short or corrupt before that image ends, or whose screen
// or first image claims more pixels than the file could hold. A fault in the
// data may follow rows already handed over: they are to be dropped.
// NoMemory for std::bad_alloc.
PictureResult read_gif_rows(std::span<const std::uint8_t> file, const PictureSink& sink, PictureReading& reading);
