// A picture as the converter's readers give it, whatever its file: 8-bit red,
// green, blue (or blue, green, red, as a BMP file stores them) and, where the
// file can make a pixel transparent, alpha. A reader hands its rows over one
// at a time, from the top row down, to a PictureSink, so that whoever takes
// them (the --image job reduces each row into the table as it comes) need not
// hold the picture; gather_picture collects them into one RgbaPicture for
// those who want it whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "io/byte_buffer.h"

struct Rgb {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

// How a row holds its pixels.
enum class PixelLayout : std::uint8_t {
    Rgb,   // red, green, blue: a picture that cannot be transparent
    Bgr,   // blue, green, red: the same, as a 24-bit BMP stores it, so that
           // its rows go on as they lie in the file
    Rgba,  // red, green, blue, alpha (255 fully opaque)
};

constexpr std::size_t bytes_per_pixel(PixelLayout layout) {
    return layout == PixelLayout::Rgba ? 4 : 3;
}

// What a reader knows before its first row.
struct PictureHead {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    PixelLayout layout = PixelLayout::Rgba;
    // How the picture is to be turned to stand as it was taken, as a
    // camera's EXIF orientation says (1 to 8; 1: as stored). Rows are handed
    // over as stored; the --image job turns them (picture/orientation.h).
    std::uint8_t orientation = 1;
};

// Where a reader hands its picture: `begin` once, when the file has passed
// every check that can be made before its pixels, then `row` for each row from
// the top, width x bytes_per_pixel(layout) bytes, valid for that call only.
// Some faults show only further on (a PNG's data corrupt in its last rows):
// a reader that fails after `begin` hands over no more rows, and what it did
// hand over is to be dropped. Whether any pixel is transparent each reader
// tells when its rows are done, for a PNG knows it only then. A step between
// a reader and what takes its rows (resizing) is a sink that feeds another.
//
// Before `begin`, as soon as it knows the head and before it allocates or
// decodes anything for the pixels, a reader asks picture_refusal whether the
// sink takes a picture of that size: a sink whose limit is not the table's
// says so in `refusal` (a resizing step takes pictures far wider than a
// table, but bounds what it holds).
struct PictureSink {
    std::function<void(const PictureHead& head)> begin;
    std::function<void(std::span<const std::uint8_t> row)> row;
    // Why the sink would not take this picture, in the words the user sees,
    // or empty. Not set: picture_max_side a side, the table's limit.
    std::function<std::string(const PictureHead& head)> refusal = {};
};

// A whole picture, 4 bytes a pixel, rows from the top.
struct RgbaPicture {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool has_alpha = false;  // some pixel is not fully opaque
    ByteBuffer rgba;         // width x height x 4 bytes
};

// A sink that gathers the rows into `picture`, RGB and BGR rows as RGBA with
// an opaque alpha; the reader then sets its has_alpha. The picture is
// allocated at `begin` (std::bad_alloc, or std::length_error past what a
// buffer can hold).
PictureSink gather_picture(RgbaPicture& picture);

// The largest side the image table's size bytes can state; pictures past it
// are refused before anything is allocated for their pixels.
inline constexpr std::uint32_t picture_max_side = 65535;

// Why `sink` would not take a picture of this head, or empty.
std::string picture_refusal(const PictureSink& sink, const PictureHead& head);

// The refusal of a picture that a table cannot hold: "the picture is W x H
// pixels; a table holds at most 65,535 a side", or empty.
std::string table_side_refusal(std::uint64_t width, std::uint64_t height);
