// The image table of a picture the BMP module holds, as -b writes it: the
// module's rows, bottom-up in the file and blue, green, red, go to the table
// writer top row first.
#pragma once

#include <string_view>

#include "bmp/bmp.h"
#include "image/image_table.h"

// Writes the image table of a 24-bit `image` as the constant `constant_name`$.
// False, with nothing written, for another depth; false, with the table cut
// short, for a record whose pixel rows do not hold its width (only a record
// filled by hand can be such).
bool write_image_table(const BmpImage& image, std::string_view constant_name, TextOutput& out);
