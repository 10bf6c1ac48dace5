// BMP loading from arbitrary bytes, checked against a plain reading of the
// header (tests/models), then what the image job does with an accepted image:
// every pixel read, every row walked and, for a 24-bit image that fits the
// table, the image table written to memory.
//
// Besides the sanitizers' own findings, a result that breaks one of these
// rules is a finding:
// - the loader's status is the one the plain header reading gives: a refusal
//   has the reason the header and the file's length confirm, and a file is
//   accepted exactly when they allow it;
// - every row of an accepted image is the file's bytes at the padded row
//   length from where the pixel data begin, and the palette is the 1024
//   bytes after the header;
// - loading with a known and with an unknown length gives the same result;
// - every pixel can be read and is its row's bytes;
// - the table holds the four size values and three values per pixel.
#include <algorithm>
#include <cstdint>
#include <span>
#include <string>

#include "bmp/bmp.h"
#include "fuzz_check.h"
#include "image/bmp_image_table.h"
#include "image/image_table.h"
#include "io/text_output.h"
#include "models.h"
#include "picture/picture.h"

namespace {

void check_rows(const BmpImage& image, const model::BmpReading& reading, std::span<const std::uint8_t> file) {
    const std::uint32_t width = image.width;
    const std::uint32_t height = image.height;
    // An image without columns has no pixels; its rows are empty, so two of
    // them stand for all (its height may be 2^31 - 1).
    const std::uint32_t rows_walked = width == 0 ? std::min<std::uint32_t>(height, 2) : height;
    for (std::uint32_t y = 0; y < rows_walked; ++y) {
        const std::uint32_t row = width == 0 && y == 1 ? height - 1 : y;
        const std::span<const std::uint8_t> bytes = bmp_row(&image, row);
        fuzz_check(bmp_status() == BmpStatus::Success, "every row can be walked");
        const std::size_t start = reading.pixel_start + (height - 1 - std::uint64_t{row}) * reading.stride;
        fuzz_check(std::ranges::equal(bytes, file.subspan(start, reading.row_bytes)),
                   "a row is the file's bytes at the padded row length");
        for (std::uint32_t x = 0; x < width; ++x) {
            std::uint8_t red = 0;
            std::uint8_t green = 0;
            std::uint8_t blue = 0;
            bmp_pixel_rgb(&image, x, row, &red, &green, &blue);
            fuzz_check(bmp_status() == BmpStatus::Success, "every pixel can be read");
            if (image.depth == 8) {
                std::uint8_t index = 0;
                bmp_pixel_index(&image, x, row, &index);
                fuzz_check(bmp_status() == BmpStatus::Success && index == bytes[x], "every index can be read");
                fuzz_check(blue == file[54 + 4 * std::size_t{index}], "an 8-bit pixel is its palette entry");
            } else {
                fuzz_check(blue == bytes[std::size_t{x} * (image.depth / 8u)], "a pixel is its row's bytes");
            }
        }
    }
    if (image.depth == 8) {
        fuzz_check(std::ranges::equal(image.palette, file.subspan(54, 1024)), "the palette follows the header");
        for (unsigned entry = 0; entry < 256; ++entry) {
            bmp_palette_entry(&image, static_cast<std::uint8_t>(entry), nullptr, nullptr, nullptr);
            fuzz_check(bmp_status() == BmpStatus::Success, "every palette entry can be read");
        }
    }
}

void write_table(const BmpImage& image) {
    std::string table;
    // A block smaller than the job's megabyte, whose allocation and clearing
    // would otherwise be most of the fuzzer's time.
    TextOutput out = text_output_open(string_sink(table), std::size_t{1} << 16);
    write_image_table(image, "fuzz", out);
    fuzz_check(text_output_flush(out), "writing to memory succeeds");
    fuzz_check(table.starts_with("\nconstant ") && table.ends_with(" }\n"), "the table is closed");
    const std::size_t values = static_cast<std::size_t>(std::count(table.begin(), table.end(), ',')) + 1;
    fuzz_check(values == 4 + std::size_t{3} * image.width * image.height, "three values per pixel");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    const BmpImagePtr image(bmp_load_from_memory(bytes));
    const BmpStatus status = bmp_status();
    const model::BmpReading reading = model::read_bmp(bytes);
    fuzz_check(static_cast<int>(status) == reading.status, "the status is the one the header and length give");

    // The same bytes from a source that cannot tell its length, as a pipe.
    ByteSource stream = memory_source(bytes);
    stream.remaining.reset();
    const BmpImagePtr streamed(bmp_load_from_source(stream));
    fuzz_check(bmp_status() == status, "known and unknown lengths give one status");
    fuzz_check((image == nullptr) == (streamed == nullptr), "known and unknown lengths agree");

    if (!image) {
        fuzz_check(status != BmpStatus::Success && bmp_status_message() != nullptr, "a refusal has a message");
        return 0;
    }
    fuzz_check(image->image_size == reading.image_size && image->pixels.size() == reading.image_size,
               "the pixel bytes are read whole");
    fuzz_check(
        std::ranges::equal(image->pixels, streamed->pixels) && std::ranges::equal(image->palette, streamed->palette),
        "known and unknown lengths read the same bytes");

    check_rows(*image, reading, bytes);
    if (image->depth == 24 && image->width <= picture_max_side && image->height <= picture_max_side) {
        write_table(*image);
    }
    return 0;
}
