// The EXIF orientation of a JPEG: how a camera says its picture is to be
// turned to be seen upright (1 as stored, 2 to 8 mirrored and turned, as
// phones and browsers show them). Read by hand over the file's bytes, every
// read checked against its end: only the segments before the first scan and,
// in the first APP1 segment that holds EXIF, the first directory's entries.
#pragma once

#include <cstdint>
#include <span>

// The orientation (tag 0x0112) in `tiff`, EXIF's TIFF structure (its
// "II*\0" or "MM\0*" header onward): 1 to 8, or 1 when the tag is missing,
// unreadable, not one SHORT, or outside 1 to 8.
std::uint8_t exif_tiff_orientation(std::span<const std::uint8_t> tiff);

// The orientation of the JPEG in `file`, from its first APP1 segment that
// begins "Exif\0\0": 1 when there is none or it cannot be read.
std::uint8_t jpeg_exif_orientation(std::span<const std::uint8_t> file);
