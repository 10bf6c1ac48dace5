// The JPEG and WebP libraries' own readings of a file, through the plainest
// calls each offers (whole pictures, not the converter's row by row): the
// references the converter's readings are checked against, in the tests and
// on arbitrary bytes in the fuzz targets.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace model {

struct LibraryReading {
    bool read = false;
    bool data_ended = false;  // JPEG: libjpeg warned that its data end early
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> rgba;  // rows from the top, 4 bytes a pixel
    std::string message;             // the library's, when it refuses the file
};

// libjpeg-turbo's decode to RGB, CMYK and YCCK to CMYK and then to RGB as its
// own decoder's writers do (R = round(C x K / 255)). Files whose pictures
// would hold more than `max_pixels` are not decoded (read false; width and
// height are the header's).
LibraryReading read_jpeg_with_libjpeg(std::span<const std::uint8_t> file, std::uint64_t max_pixels);

// libwebp's decode: WebPDecodeRGBA for a still picture, the first frame of
// WebPAnimDecoder for an animation. Pictures past `max_pixels` are not decoded.
LibraryReading read_webp_with_libwebp(std::span<const std::uint8_t> file, std::uint64_t max_pixels);

}  // namespace model
