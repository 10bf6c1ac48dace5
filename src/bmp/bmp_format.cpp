#include "bmp/bmp_format.h"

#include <limits>

#include "io/little_endian.h"

namespace {

// The module's last status: one module-wide value, as the callers read it
// right after each operation. It lives here, beside the layout every
// operation checks against, so that the operations depend on this file and
// not the other way round.
BmpStatus last_status = BmpStatus::Success;

// The largest value a 32-bit field may hold when the format reads it as a
// signed number and a negative value is not acceptable.
constexpr std::uint32_t signed_max = static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max());

}  // namespace

void bmp_decode_header(std::span<const std::uint8_t, bmp_header_bytes> bytes, BmpImage& image) {
    const std::span<const std::uint8_t> all(bytes);
    for (const BmpHeaderField& field : bmp_header_layout) {
        const std::uint32_t value = read_le(all.subspan(field.offset, field.size));
        if (field.field16 != nullptr) {
            image.*field.field16 = static_cast<std::uint16_t>(value);
        } else {
            image.*field.field32 = value;
        }
    }
}

void bmp_encode_header(const BmpImage& image, BmpHeaderBytes& bytes) {
    const std::span<std::uint8_t> all(bytes);
    for (const BmpHeaderField& field : bmp_header_layout) {
        const std::uint32_t value = field.field16 != nullptr ? image.*field.field16 : image.*field.field32;
        write_le(value, all.subspan(field.offset, field.size));
    }
}

BmpStatus bmp_check_header(BmpImage& image, BmpBodyLayout& body) {
    if (image.signature != bmp_signature) {
        return BmpStatus::MalformedFile;
    }
    if (!bmp_depth_supported(image.depth) || image.compression != 0 || image.info_size != bmp_info_header_bytes) {
        return BmpStatus::UnsupportedFormat;
    }
    // A negative height marks rows stored top-down, a variant this module
    // does not handle.
    if (image.height > signed_max) {
        return BmpStatus::UnsupportedFormat;
    }
    // A negative width is no picture at all, and would let pixel addresses
    // run past the pixel buffer.
    if (image.width > signed_max) {
        return BmpStatus::MalformedFile;
    }

    const bool has_palette = image.depth == 8;
    const std::uint32_t palette_end = bmp_header_bytes + (has_palette ? bmp_palette_bytes : 0);
    // Pixel rows starting inside the palette mean a palette shorter than the
    // 256 entries this module always reads.
    if (has_palette && image.pixel_offset > bmp_header_bytes && image.pixel_offset < palette_end) {
        return BmpStatus::MalformedFile;
    }

    const std::uint64_t row_bytes = bmp_padded_row_bytes(image.width, image.depth);
    if (image.image_size == 0) {
        // Writers may leave the size of uncompressed rows out. Width and height
        // are below 2^31 here, so row_bytes < 2^33 and the product < 2^64.
        const std::uint64_t derived = row_bytes * image.height;
        if (derived > bmp_u32_max) {
            return BmpStatus::MalformedFile;
        }
        image.image_size = static_cast<std::uint32_t>(derived);
    }
    // Rows are found at multiples of the padded row length, so the pixel
    // bytes must hold that many rows; then no pixel address can leave the
    // buffer. A larger size is kept whole (a save writes it back) but its
    // surplus is never addressed.
    if (image.image_size < row_bytes * image.height) {
        return BmpStatus::MalformedFile;
    }

    body.palette_bytes = has_palette ? bmp_palette_bytes : 0;
    body.gap_bytes = image.pixel_offset > palette_end ? image.pixel_offset - palette_end : 0;
    body.pixel_bytes = image.image_size;
    return BmpStatus::Success;
}

BmpStatus bmp_region_status(ReadResult result) {
    switch (result) {
        case ReadResult::Complete:
            return BmpStatus::Success;
        case ReadResult::NoMemory:
            return BmpStatus::NoMemory;
        case ReadResult::Short:
        case ReadResult::Failed:
            break;
    }
    return BmpStatus::MalformedFile;
}

void bmp_set_status(BmpStatus status) {
    last_status = status;
}

BmpStatus bmp_status() {
    return last_status;
}
