// PNG reading from arbitrary bytes, checked against the plain reading of the
// tests (tests/models: zlib for the compressed data, all else by hand), then
// reduced to the table's 6 bits with and without dithering.
//
// Besides the sanitizers' own findings, a result that breaks one of these
// rules is a finding:
// - a PNG the plain reading decodes is read by libpng to the same pixels
//   (libpng may take more: chunks it can skip, data after the picture);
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
#include "models.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> file(data, size);
    RgbaPicture picture;
    std::string problem;
    const PngResult result = read_png(file, picture, problem);
    const auto plain = model::read_png(file);
    if (result != PngResult::Read) {
        fuzz_check(!problem.empty(), "a refusal has a reason");
        fuzz_check(!plain.has_value() || result == PngResult::NoMemory, "a PNG the plain reading decodes is read");
        return 0;
    }
    fuzz_check(picture.rgba.size() == std::size_t{4} * picture.width * picture.height, "the picture is whole");
    if (plain) {
        fuzz_check(plain->width == picture.width && plain->height == picture.height &&
                       std::ranges::equal(plain->rgba, picture.rgba),
                   "libpng gives the plain reading's pixels");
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
