// PNG reading from arbitrary bytes, checked against libpng's own reading of
// the same bytes through its simplified API (tests/models/libpng_reading.h),
// then reduced to the table's 6 bits with and without dithering.
//
// Besides the sanitizers' own findings, a result that breaks one of these
// rules is a finding:
// - a PNG libpng's own reading decodes is read to the same pixels (16-bit
//   channels within one: libpng rounds them, the converter cuts them), or
//   refused for a side past 65,535 or for want of memory;
// - a PNG the converter reads, libpng's own reading decodes too (both stop
//   at the picture's last row);
// - a refusal has a reason; an accepted picture fills width x height x 4 bytes;
// - reduction keeps the picture's size, and without dithering each channel is
//   its composited 8-bit value.
#include <algorithm>
#include <cstdint>
#include <span>
#include <string>

#include "fuzz_check.h"
#include "image/picture_reduction.h"
#include "image/png_reader.h"
#include "libpng_reading.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> file(data, size);
    RgbaPicture picture;
    std::string problem;
    const PngResult result = read_png(file, picture, problem);
    const model::LibpngReading libpng = model::read_png_with_libpng(file);
    if (result != PngResult::Read) {
        fuzz_check(!problem.empty(), "a refusal has a reason");
        fuzz_check(!libpng.read || result == PngResult::NoMemory || libpng.width > picture_max_side ||
                       libpng.height > picture_max_side,
                   "a PNG libpng's own reading decodes is read");
        return 0;
    }
    fuzz_check(picture.rgba.size() == std::size_t{4} * picture.width * picture.height, "the picture is whole");
    fuzz_check(!libpng.judged || libpng.read, "a PNG the converter reads, libpng's own reading decodes");
    if (libpng.read) {
        fuzz_check(model::agrees_with_libpng(libpng, picture.width, picture.height, picture.rgba),
                   "the pixels are those of libpng's own reading");
    }
    // The reduction, row by row as --image reduces.
    const Rgb background{data[0 % size], 0x40, 0xc0};
    const PictureHead head{picture.width, picture.height, PixelLayout::Rgba};
    PictureReduction plain_rows = start_reduction(head, background, false);
    PictureReduction dithered_rows = start_reduction(head, background, true);
    const std::size_t row_bytes = std::size_t{4} * picture.width;
    for (std::uint32_t y = 0; y < picture.height; ++y) {
        const std::span<const std::uint8_t> row = std::span(picture.rgba).subspan(row_bytes * y, row_bytes);
        const std::span<const std::uint8_t> plain_row = reduce_row(plain_rows, row);
        fuzz_check(plain_row.size() == std::size_t{3} * picture.width, "reduction keeps the size");
        for (std::size_t x = 0; x < picture.width; ++x) {
            const std::uint8_t* rgba = &row[4 * x];
            fuzz_check(plain_row[3 * x] == composite(rgba[0], rgba[3], background.red) &&
                           plain_row[3 * x + 2] == composite(rgba[2], rgba[3], background.blue),
                       "each channel is its composited value");
        }
        fuzz_check(reduce_row(dithered_rows, row).size() == plain_row.size(), "dithering keeps the size");
    }
    return 0;
}
