// The pictures --image reads, told apart by their first bytes: PNG, BMP,
// JPEG, GIF and WebP.
// Each reader hands its rows to a PictureSink (picture/picture.h); a new
// kind of picture is a reader of its own and a line here.
#pragma once

#include <cstdint>
#include <span>

#include "image/picture_reading.h"
#include "picture/picture.h"

// Reads the picture in `file`, of whichever kind its first bytes say,
// handing its rows to `sink` from the top. A refusal may follow rows already
// handed over (see PictureSink): they are to be dropped.
PictureResult read_picture(std::span<const std::uint8_t> file, const PictureSink& sink, PictureReading& reading);
