// libpng's own reading of a PNG, through its simplified API (png_image_*),
// which the converter's glue does not use: the reference the converter's
// PNG reading is checked against on arbitrary bytes. The hand-written reading
// in models.h covers only the well-formed files the tests write; what libpng
// makes of damaged, odd or contradictory files is libpng's to say.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace model {

// The picture, rows from the top, read as the converter reads it: with no
// gamma applied (gAMA, sRGB and iCCP chunks are renamed in a copy of the file
// before libpng sees it). A picture of up to 8 bits a sample comes as 8-bit
// red, green, blue and alpha. A 16-bit one comes as 16-bit samples with the
// colour multiplied by the alpha, the only way libpng's simplified API gives
// 16 bits: its 8-bit output of an interlaced 16-bit file is wrong in the
// libpng this was written against (Debian's 1.6.39-2+deb12u5, whose
// png_image_read_direct_scaled copies every pass over the whole picture).
struct LibpngReading {
    // False when some chunk before IEND claims more bytes than the file holds,
    // or the picture is more than the file could hold: libpng would allocate
    // the claim, up to gigabytes, before finding the file short, so such a
    // file is not given to it.
    bool judged = false;
    bool read = false;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> rgba;     // up to 8 bits a sample
    std::vector<std::uint16_t> rgba16;  // 16 bits a sample, colour x alpha / 65535
    std::string message;                // libpng's, when it refuses the file
};

LibpngReading read_png_with_libpng(std::span<const std::uint8_t> file);

// Whether `rgba` (width x height, 4 bytes a pixel) is libpng's reading, as
// the converter gives it: 8-bit samples equal, 16-bit ones cut to their high
// byte (the colour of a pixel not wholly opaque as far as libpng's
// multiplied value tells).
bool agrees_with_libpng(const LibpngReading& reading, std::uint32_t width, std::uint32_t height,
                        std::span<const std::uint8_t> rgba);

}  // namespace model
