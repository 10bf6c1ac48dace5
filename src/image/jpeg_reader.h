// JPEG files read with libjpeg-turbo: baseline and progressive, arithmetic
// or Huffman coded, grey, YCbCr, and CMYK or YCCK as Adobe's applications
// write them (inverted). The library's defaults decode them (accurate
// integer DCT, fancy upsampling), so the pixels are those the library's own
// decoder gives; CMYK becomes RGB as that decoder makes it, R = round(C x K /
// 255) on the stored values, likewise G from M and B from Y. The EXIF
// orientation is read and reported, not applied.
#pragma once

#include <cstdint>
#include <span>

#include "image/picture_reading.h"
#include "picture/picture.h"

// Whether `file` begins as a JPEG does (start of image, then a marker).
bool is_jpeg(std::span<const std::uint8_t> file);

// The most libjpeg may take for a picture it must hold whole to decode (a
// progressive or multi-scan JPEG keeps every coefficient, 2 bytes a sample):
// past it the picture is refused. A JPEG of one scan streams, in a few rows.
inline constexpr long jpeg_memory_limit = 1L << 30;

// Decodes the JPEG in `file`, handing its rows to `sink` from the top as RGB,
// with the EXIF orientation in the head. Refused, with the reason in
// `reading.problem` (libjpeg's words where it finds the fault), for a file
// that is no JPEG, is corrupt or whose data end early (libjpeg would fill the
// rest with grey), is wider or taller than 65,535 pixels, claims more 8 x 8
// blocks than eight a byte of the file (a Huffman-coded block costs at least
// a bit; an arithmetic-coded picture is held to this only past 16,777,216
// pixels, since its data may rightly stop short), or needs more than
// jpeg_memory_limit. A fault further on may follow rows already handed over:
// they are to be dropped. NoMemory for std::bad_alloc from the sink.
PictureResult read_jpeg_rows(std::span<const std::uint8_t> file, const PictureSink& sink, PictureReading& reading);
