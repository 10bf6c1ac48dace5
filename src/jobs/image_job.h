// --image: a PNG or BMP picture of any common kind to the image table, with
// its transparency composited over a background and, on request, dithered.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "picture/geometry.h"
#include "picture/geometry_step.h"
#include "picture/picture.h"
#include "io/byte_sink.h"
#include "jobs/job_result.h"

struct ImageFileOptions {
    std::string output;               // the table: empty for beside the picture
    std::optional<std::string> name;  // the constant's name: empty for after the output
    Rgb background;                   // what transparent pixels show
    bool dither = false;              // Floyd-Steinberg dithering to 6 bits
    PictureGeometry geometry;         // turning and resizing
    // The most pixels a picture to be turned or resized may have (it is held
    // whole), and its resampled size.
    std::uint64_t geometry_max_pixels = ::geometry_max_pixels;
};

// What was made of a picture besides its table text.
struct ImageConversion {
    bool flash = false;  // written as `constant flash`
};

// Converts a picture file's bytes (recognised by its first bytes) into the
// table of the constant `constant`$, sent to `sink` as the picture's rows are
// decoded and reduced (WriteFailed when the sink refuses a block): the
// summary goes to `report`, and so does the reason of a failure. A fault
// further on in a picture's data can show after part of the table was sent:
// on any result but Done, what the sink took is to be dropped.
// convert_image_file and the page in the browser both make their tables here.
JobResult convert_image_bytes(std::span<const std::uint8_t> file, const std::string& constant,
                              const ImageFileOptions& options, const ByteSink& sink, ImageConversion& result,
                              JobReport& report);

// The table convert_image_file writes for the picture at `path`.
std::string image_file_output(const std::string& path, const ImageFileOptions& options);

// Converts the picture at `path`, recognised by its first bytes (PNG or BMP).
// The table appears whole or not at all. A summary goes to `report`, and so does the reason of a failure.
JobResult convert_image_file(const std::string& path, const ImageFileOptions& options, JobReport& report);
