// A picture as the device shows it, from its image table.
#pragma once

#include "image/image_table.h"
#include "preview/canvas.h"

// The decoded pixels, each channel the 8-bit value its 6-bit value stands for.
Canvas image_picture(const ImageTableContents& table);
