// JPEG, GIF and WebP files written by the tests with each format's own
// library (libjpeg-turbo, giflib, libwebp), so that every variant the
// converter reads can be made on the spot.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "fixtures.h"

namespace test {

struct JpegContent {
    std::uint32_t width = 1;
    std::uint32_t height = 1;
    int components = 3;  // 1 grey, 3 RGB (stored as YCbCr), 4 CMYK as Adobe stores it (inverted)
    bool ycck = false;   // CMYK stored as YCCK
    bool progressive = false;
    bool arithmetic = false;
    bool subsampled = false;  // 4:2:0 chroma, else 4:4:4
    Bytes samples;            // components bytes a pixel, rows from the top
    Bytes app1;               // an APP1 segment's data, written after the JFIF or Adobe one
};

Bytes encode_jpeg(const JpegContent& content);

// A kind of JPEG by name: the choices of JpegContent besides its size and
// pixels, for tables of test cases and fuzz seeds.
struct JpegKind {
    const char* name;
    int components;
    bool ycck;
    bool progressive;
    bool arithmetic;
    bool subsampled;
};

JpegContent jpeg_of_kind(const JpegKind& kind, std::uint32_t width, std::uint32_t height, Bytes samples,
                         Bytes app1 = {});

// The data of an EXIF APP1 segment ("Exif\0\0", then TIFF) whose first
// directory holds `entries` ahead of an orientation entry of `type` and
// `value`, in the byte order asked for.
struct ExifEntry {
    std::uint16_t tag;
    std::uint16_t type;
    std::uint32_t count;
    std::uint32_t value;
};
Bytes exif_block(bool big_endian, const std::vector<ExifEntry>& entries);

struct GifImage {
    std::uint16_t left = 0;
    std::uint16_t top = 0;
    std::uint16_t width = 1;
    std::uint16_t height = 1;
    bool interlaced = false;
    std::vector<std::array<std::uint8_t, 3>> local_colours;  // none: the global table
    int transparent = -1;  // a graphics control extension before the image naming this index
    Bytes indices;         // width x height, rows from the top
};

struct GifContent {
    std::uint16_t screen_width = 1;
    std::uint16_t screen_height = 1;
    std::vector<std::array<std::uint8_t, 3>> global_colours;  // a power of two entries, or none
    std::vector<GifImage> images;
};

// The GIF file, written with giflib (interlaced images with their rows in
// the order of the passes).
Bytes encode_gif(const GifContent& content);

// A WebP of `rgba` (width x height x 4 bytes), lossless or lossy.
Bytes encode_webp(std::uint32_t width, std::uint32_t height, const Bytes& rgba, bool lossless);

// An animated WebP of `frames` on a canvas of width x height, each frame the
// whole canvas (RGBA), lossless.
Bytes encode_animated_webp(std::uint32_t width, std::uint32_t height, const std::vector<Bytes>& frames);

}  // namespace test
