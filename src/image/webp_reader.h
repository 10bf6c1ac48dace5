// WebP files read with libwebp: lossy or lossless, with or without alpha;
// of an animation, the first frame on its canvas, as libwebp's animation
// decoder (libwebpdemux) gives it. libwebp decodes a picture whole, so
// memory is 4 bytes a pixel (about three times that for an animation's
// canvas); a still WebP is at most 16,383 pixels a side, and an animation's
// canvas is held to the same number of pixels.
#pragma once

#include <cstdint>
#include <span>

#include "image/picture_reading.h"
#include "picture/picture.h"

// Whether `file` begins as a WebP does ("RIFF", a size, "WEBP").
bool is_webp(std::span<const std::uint8_t> file);

// The most pixels a WebP's picture may have: a still picture's largest.
inline constexpr std::uint64_t webp_most_pixels = std::uint64_t{16383} * 16383;
// A flat picture costs libwebp next to no bytes, so a file of a hundred
// could ask for a gigabyte: past webp_free_pixels, a picture needs a byte
// of its file for every webp_most_pixels_per_byte pixels (photographs and
// screenshots take far more).
inline constexpr std::uint64_t webp_free_pixels = std::uint64_t{1} << 24;
inline constexpr std::uint64_t webp_most_pixels_per_byte = 512;

// Decodes the WebP in `file`, handing its rows to `sink` from the top as
// RGBA; `reading.images`
// counts an animation's frames. Refused, with the reason in
// `reading.problem` (libwebp's in words), for a file that is no WebP, is cut
// short or corrupt, or whose canvas is past 65,535 pixels a side,
// webp_most_pixels, or what its size allows (above). NoMemory when libwebp or the buffer finds none.
PictureResult read_webp_rows(std::span<const std::uint8_t> file, const PictureSink& sink, PictureReading& reading);
