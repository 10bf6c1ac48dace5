// --image: a PNG or BMP picture of any common kind to the image table, with
// its transparency composited over a background and, on request, dithered.
#pragma once

#include <optional>
#include <string>

#include "image/picture.h"
#include "job_result.h"

struct ImageFileOptions {
    std::string output;               // the table: empty for beside the picture
    std::optional<std::string> name;  // the constant's name: empty for after the output
    Rgb background;                   // what transparent pixels show
    bool dither = false;              // Floyd-Steinberg dithering to 6 bits
};

// Converts the picture at `path`, recognised by its first bytes (PNG or BMP).
// Every check is made before the table is written; it appears whole or not
// at all. A summary goes to `report`, and so does the reason of a failure.
JobResult convert_image_file(const std::string& path, const ImageFileOptions& options, JobReport& report);
