// The geometry of --image as a step between a reader and the table: the
// camera's EXIF orientation (PictureHead::orientation), --rotate and --flip
// as one turn, then the resize. A picture that is neither turned nor resized
// streams through row by row, as if the step were not there; any other is
// gathered (turned as its rows arrive), then scaled and handed on once the
// reader is done.
#pragma once

#include <cstdint>
#include <string>

#include "io/byte_buffer.h"
#include "picture/geometry.h"
#include "picture/orientation.h"
#include "picture/picture.h"

// The most pixels the step holds: the picture gathered to be turned or
// resized, and again the resampled one (16,384 x 16,384; 1 GiB at 4 bytes a
// pixel). A larger picture is refused before it is decoded.
inline constexpr std::uint64_t geometry_max_pixels = std::uint64_t{1} << 28;

struct GeometryStep {
    PictureGeometry geometry{};
    std::uint64_t max_pixels = geometry_max_pixels;
    PictureSink next{};  // what takes the rows: the table
    // Set at `begin`.
    PictureHead source{};  // as the reader gave it
    PictureTurn turn{};
    bool gathering = false;
    ResizedSize size{};   // of the turned picture
    ByteBuffer pixels{};  // the turned picture, while gathering
    std::uint32_t rows = 0;
};

// The sink a reader hands its rows to; `step` must outlive it.
PictureSink geometry_sink(GeometryStep& step);

enum class GeometryResult { Done, NoMemory };

// Once the reader has read the picture whole: scales what was gathered and
// hands it to the next sink (nothing to do for a picture that streamed).
GeometryResult finish_geometry(GeometryStep& step);

// What was done, for the summary: ", turned by its EXIF orientation (6),
// rotated 90 degrees, flipped left-right, resized to 160 x 120", or empty.
std::string geometry_note(const GeometryStep& step);
