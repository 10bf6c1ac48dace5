// The pictures --image reads, told apart by their first bytes: PNG, BMP,
// JPEG, GIF and WebP.
// Each reader hands its rows to a PictureSink (picture/picture.h); a new
// kind of picture is a reader of its own and a line here.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "picture/picture.h"

enum class PictureResult { Read, Refused, NoMemory };

// What reading a picture told besides its rows.
struct PictureReading {
    std::string kind;          // "PNG", "BMP", ...: set once the first bytes say it
    bool has_alpha = false;    // some pixel is not fully opaque
    std::uint32_t images = 1;  // the pictures in the file (a GIF's, a WebP animation's): the first is read
    std::string problem;       // why it was refused, in the words the user sees
};

// Reads the picture in `file`, of whichever kind its first bytes say,
// handing its rows to `sink` from the top. A refusal may follow rows already
// handed over (see PictureSink): they are to be dropped.
PictureResult read_picture(std::span<const std::uint8_t> file, const PictureSink& sink, PictureReading& reading);
