// The wider BMP reader (bmp_read_picture) on arbitrary bytes, checked against
// the plain decoder of tests/models and, for the files both read, against the
// module's own loader.
//
// Besides the sanitizers' own findings, a result that breaks one of these
// rules is a finding:
// - the status is the one the plain decoder gives, and an accepted picture
//   has the decoder's size, has_alpha and every RGBA byte;
// - an accepted picture has sides from 1 to 65,535 and width x height x 4
//   bytes, has_alpha tells whether some alpha is below 255, and the reason
//   is empty; a refusal has a reason and leaves the picture empty; the last
//   status is the one returned;
// - a source of unknown length gives the same result;
// - a file that bmp_load reads at 24 bits is read too, to bmp_load's pixels
//   with alpha 255, unless its sides are 0 or past 65,535 or its pixel
//   offset lies inside the header (this reader refuses those).
//
// An RLE picture may be far larger than its file: one of more than 2^16
// pixels (256 KB of RGBA) is not decoded here, so that the fuzzer's memory
// limit stays a limit on what the file can make the reader allocate, and
// the fuzzer keeps its pace. Such pictures cost in proportion to their
// pixels (made transparent, decoded twice, compared) whatever their data,
// and a fuzzer that may claim them cheaply comes to spend most of its time
// on them; every RLE code and a side of 65,535 (by 1) fit below the bound.
#include <algorithm>
#include <cstdint>
#include <span>
#include <string>

#include "bmp/bmp.h"
#include "bmp/bmp_picture.h"
#include "fuzz_check.h"
#include "io/little_endian.h"
#include "models.h"

namespace {

constexpr std::uint64_t largest_rle_picture = std::uint64_t{1} << 16;

bool large_rle_picture(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < 34) return false;
    const std::uint32_t info_size = read_le(bytes.subspan(14, 4));
    const std::uint32_t compression = read_le(bytes.subspan(30, 4));
    if (info_size < 40 || (compression != 1 && compression != 2)) return false;
    const std::uint64_t width = read_le(bytes.subspan(18, 4)) & 0xffffu;
    const std::uint64_t height = read_le(bytes.subspan(22, 4)) & 0x1ffffu;
    return width * height > largest_rle_picture;
}

void check_same(const BmpPicture& a, const BmpPicture& b, const std::string& reason_a, const std::string& reason_b) {
    fuzz_check(a.width == b.width && a.height == b.height && a.has_alpha == b.has_alpha,
               "known and unknown lengths give one picture");
    fuzz_check(std::ranges::equal(a.rgba, b.rgba), "known and unknown lengths give the same pixels");
    fuzz_check(reason_a == reason_b, "known and unknown lengths give one reason");
}

void check_against_loader(std::span<const std::uint8_t> bytes, BmpStatus status, const BmpPicture& picture) {
    const BmpImagePtr image(bmp_load_from_memory(bytes));
    if (!image || image->depth != 24) return;
    const bool refused_here = image->width == 0 || image->height == 0 || image->width > picture_max_side ||
                              image->height > picture_max_side || image->pixel_offset < 54;
    if (refused_here) {
        fuzz_check(status != BmpStatus::Success, "a file the loader reads is refused only for the reasons told");
        return;
    }
    fuzz_check(status == BmpStatus::Success, "a 24-bit file the loader reads is read");
    for (std::uint32_t y = 0; y < image->height; ++y) {
        for (std::uint32_t x = 0; x < image->width; ++x) {
            std::uint8_t rgb[3] = {0, 0, 0};
            bmp_pixel_rgb(image.get(), x, y, &rgb[0], &rgb[1], &rgb[2]);
            const std::size_t at = (std::size_t{y} * image->width + x) * 4;
            fuzz_check(std::ranges::equal(rgb, std::span(picture.rgba).subspan(at, 3)) && picture.rgba[at + 3] == 255,
                       "a 24-bit pixel is the loader's, opaque");
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    if (large_rle_picture(bytes)) return 0;

    BmpPicture picture;
    std::string reason;
    const BmpStatus status = bmp_read_picture_from_memory(bytes, picture, reason);
    fuzz_check(bmp_status() == status, "the last status is the one returned");

    ByteSource stream = memory_source(bytes);
    stream.remaining.reset();
    BmpPicture streamed;
    std::string streamed_reason;
    fuzz_check(bmp_read_picture(stream, streamed, streamed_reason) == status,
               "known and unknown lengths give one status");
    check_same(picture, streamed, reason, streamed_reason);

    const model::BmpPictureReading reading = model::decode_bmp_picture(bytes);
    fuzz_check(static_cast<int>(status) == reading.status, "the status is the plain decoder's");
    if (status != BmpStatus::Success) {
        fuzz_check(!reason.empty(), "a refusal has a reason");
        fuzz_check(picture.width == 0 && picture.height == 0 && picture.rgba.empty(), "a refusal leaves no picture");
    } else {
        fuzz_check(reason.empty(), "a picture read has no reason");
        fuzz_check(picture.width >= 1 && picture.width <= picture_max_side && picture.height >= 1 &&
                       picture.height <= picture_max_side,
                   "the sides are from 1 to 65535");
        fuzz_check(picture.rgba.size() == std::size_t{picture.width} * picture.height * 4, "four bytes a pixel");
        bool translucent = false;
        for (std::size_t at = 3; at < picture.rgba.size(); at += 4)
            translucent = translucent || picture.rgba[at] != 255;
        fuzz_check(picture.has_alpha == translucent, "has_alpha tells whether some pixel is not opaque");
        fuzz_check(picture.width == reading.width && picture.height == reading.height &&
                       picture.has_alpha == reading.has_alpha,
                   "the size is the plain decoder's");
        fuzz_check(std::ranges::equal(picture.rgba, reading.rgba), "every pixel is the plain decoder's");
    }
    check_against_loader(bytes, status, picture);
    return 0;
}
