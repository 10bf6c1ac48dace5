// Creating and releasing images, the accessors, the pixel and palette
// operations, and the last status's messages.
#include "bmp/bmp.h"

#include <array>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>

#include "bmp/bmp_format.h"

namespace {

// Indexed by status value; Success has no message.
constexpr std::array<const char*, 9> status_messages = {
    nullptr,
    "General error",
    "Could not allocate enough memory to complete the operation",
    "File input/output error",
    "File not found",
    "File is not a supported BMP variant (must be uncompressed 8, 24 or 32 BPP)",
    "File is not a valid BMP image",
    "An argument is invalid or out of range",
    "The requested action is not compatible with the BMP's type",
};

// What a pixel operation does with the pixel, which decides the depths it
// accepts and the bytes it touches.
enum class PixelAccess {
    ReadColour,   // any depth: blue, green, red, or a palette index at 8 bits
    WriteColour,  // 24 and 32 bits: blue, green, red
    Index,        // 8 bits: the palette index
};

bool accepts(PixelAccess access, std::uint16_t depth) {
    switch (access) {
        case PixelAccess::WriteColour:
            return depth == 24 || depth == 32;
        case PixelAccess::Index:
            return depth == 8;
        case PixelAccess::ReadColour:
            break;
    }
    return true;
}

// The byte offset of pixel (x, y) after the checks every pixel operation
// makes, in their order: null image or (x, y) outside it (BadArgument), depth
// not accepted (WrongDepth). Rows lie one padded row length apart, as the published format
// stores them, whatever image_size says. The final bound check fails only for a record
// whose fields were changed by hand to disagree with its buffers: the loader's
// and bmp_new's checks keep every other address inside the buffer. Sets the
// status; empty on failure.
std::optional<std::size_t> locate_pixel(const BmpImage* image, std::uint32_t x, std::uint32_t y, PixelAccess access) {
    if (image == nullptr || x >= image->width || y >= image->height) {
        bmp_set_status(BmpStatus::BadArgument);
        return std::nullopt;
    }
    if (!accepts(access, image->depth)) {
        bmp_set_status(BmpStatus::WrongDepth);
        return std::nullopt;
    }
    // The index operations accept only 8 bits, so one byte per pixel for them.
    const std::uint32_t bytes_per_pixel = image->depth / 8u;
    const std::uint32_t bytes_used = image->depth == 8 ? 1u : 3u;
    const std::uint64_t stride = bmp_padded_row_bytes(image->width, image->depth);
    const std::uint64_t offset = std::uint64_t{image->height - y - 1} * stride + std::uint64_t{x} * bytes_per_pixel;
    if (offset + bytes_used > image->pixels.size()) {
        bmp_set_status(BmpStatus::BadArgument);
        return std::nullopt;
    }
    bmp_set_status(BmpStatus::Success);
    return static_cast<std::size_t>(offset);
}

// Every entry number names one of 256 entries; only a palette shortened by
// hand can lack it.
bool palette_holds(const BmpImage& image, std::uint8_t entry) {
    return std::size_t{entry} * 4 + 4 <= image.palette.size();
}

// The palette operations' checks: null image (BadArgument), not 8 bits
// (WrongDepth), entry missing from a shortened palette (BadArgument). Sets
// the status.
bool palette_usable(const BmpImage* image, std::uint8_t entry) {
    if (image == nullptr) {
        bmp_set_status(BmpStatus::BadArgument);
        return false;
    }
    if (image->depth != 8) {
        bmp_set_status(BmpStatus::WrongDepth);
        return false;
    }
    if (!palette_holds(*image, entry)) {
        bmp_set_status(BmpStatus::BadArgument);
        return false;
    }
    bmp_set_status(BmpStatus::Success);
    return true;
}

void put_if_wanted(std::uint8_t* out, std::uint8_t value) {
    if (out != nullptr) {
        *out = value;
    }
}

}  // namespace

BmpImage* bmp_new(std::uint32_t width, std::uint32_t height, std::uint16_t depth) {
    if (width == 0 || height == 0) {
        return bmp_fail(BmpStatus::BadArgument);
    }
    if (!bmp_depth_supported(depth)) {
        return bmp_fail(BmpStatus::UnsupportedFormat);
    }
    const std::uint32_t pixel_offset = bmp_header_bytes + (depth == 8 ? bmp_palette_bytes : 0);
    // Row length first, so the product cannot overflow 64 bits; then the
    // pixel bytes and the file size must both fit their 32-bit fields.
    const std::uint64_t row_bytes = bmp_padded_row_bytes(width, depth);
    if (row_bytes > bmp_u32_max || row_bytes * height > bmp_u32_max - pixel_offset) {
        return bmp_fail(BmpStatus::BadArgument);
    }
    const auto image_size = static_cast<std::uint32_t>(row_bytes * height);

    try {
        auto image = std::make_unique<BmpImage>();
        image->signature = bmp_signature;
        image->info_size = bmp_info_header_bytes;
        image->planes = 1;
        image->width = width;
        image->height = height;
        image->depth = depth;
        image->image_size = image_size;
        image->pixel_offset = pixel_offset;
        image->total_size = pixel_offset + image_size;
        if (depth == 8) {
            image->palette.assign(bmp_palette_bytes, 0);
        }
        image->pixels.assign(image_size, 0);
        bmp_set_status(BmpStatus::Success);
        return image.release();
    } catch (const std::bad_alloc&) {
        return bmp_fail(BmpStatus::NoMemory);
    } catch (const std::length_error&) {
        // More bytes than the platform can address in one buffer.
        return bmp_fail(BmpStatus::NoMemory);
    }
}

void bmp_release(BmpImage* image) {
    if (image == nullptr) {
        return;
    }
    // The record owns its buffers; destroying it frees them.
    std::unique_ptr<BmpImage> owner(image);
    owner.reset();
    bmp_set_status(BmpStatus::Success);
}

namespace {

// A header field of the image, or `absent` (BadArgument) when there is none.
template <typename Result, typename Field>
Result header_field(const BmpImage* image, Field BmpImage::*field, Result absent) {
    if (image == nullptr) {
        bmp_set_status(BmpStatus::BadArgument);
        return absent;
    }
    bmp_set_status(BmpStatus::Success);
    return static_cast<Result>(image->*field);
}

}  // namespace

std::int32_t bmp_width(const BmpImage* image) {
    return header_field<std::int32_t>(image, &BmpImage::width, -1);
}

std::int32_t bmp_height(const BmpImage* image) {
    return header_field<std::int32_t>(image, &BmpImage::height, -1);
}

std::uint16_t bmp_bits_per_pixel(const BmpImage* image) {
    return header_field<std::uint16_t>(image, &BmpImage::depth, 65535);
}

void bmp_pixel_rgb(const BmpImage* image, std::uint32_t x, std::uint32_t y, std::uint8_t* red, std::uint8_t* green,
                   std::uint8_t* blue) {
    const std::optional<std::size_t> at = locate_pixel(image, x, y, PixelAccess::ReadColour);
    if (!at) {
        return;
    }
    // Blue, green, red: in the pixel itself, or at 8 bits in the palette entry
    // that the pixel names.
    const std::uint8_t* colour = &image->pixels[*at];
    if (image->depth == 8) {
        const std::uint8_t entry = *colour;
        if (!palette_holds(*image, entry)) {
            bmp_set_status(BmpStatus::BadArgument);
            return;
        }
        colour = &image->palette[std::size_t{entry} * 4];
    }
    put_if_wanted(red, colour[2]);
    put_if_wanted(green, colour[1]);
    put_if_wanted(blue, colour[0]);
}

void bmp_put_pixel_rgb(BmpImage* image, std::uint32_t x, std::uint32_t y, std::uint8_t red, std::uint8_t green,
                       std::uint8_t blue) {
    const std::optional<std::size_t> at = locate_pixel(image, x, y, PixelAccess::WriteColour);
    if (!at) {
        return;
    }
    // Bytes 0 to 2 only: the fourth byte of a 32-bit pixel stays as it is.
    image->pixels[*at] = blue;
    image->pixels[*at + 1] = green;
    image->pixels[*at + 2] = red;
}

void bmp_pixel_index(const BmpImage* image, std::uint32_t x, std::uint32_t y, std::uint8_t* index) {
    const std::optional<std::size_t> at = locate_pixel(image, x, y, PixelAccess::Index);
    if (!at) {
        return;
    }
    put_if_wanted(index, image->pixels[*at]);
}

void bmp_put_pixel_index(BmpImage* image, std::uint32_t x, std::uint32_t y, std::uint8_t index) {
    const std::optional<std::size_t> at = locate_pixel(image, x, y, PixelAccess::Index);
    if (!at) {
        return;
    }
    image->pixels[*at] = index;
}

void bmp_palette_entry(const BmpImage* image, std::uint8_t entry, std::uint8_t* red, std::uint8_t* green,
                       std::uint8_t* blue) {
    if (!palette_usable(image, entry)) {
        return;
    }
    const std::size_t at = std::size_t{entry} * 4;
    put_if_wanted(red, image->palette[at + 2]);
    put_if_wanted(green, image->palette[at + 1]);
    put_if_wanted(blue, image->palette[at]);
}

void bmp_put_palette_entry(BmpImage* image, std::uint8_t entry, std::uint8_t red, std::uint8_t green,
                           std::uint8_t blue) {
    if (!palette_usable(image, entry)) {
        return;
    }
    // The reserved fourth byte of the entry is left as it is.
    const std::size_t at = std::size_t{entry} * 4;
    image->palette[at + 2] = red;
    image->palette[at + 1] = green;
    image->palette[at] = blue;
}

std::span<const std::uint8_t> bmp_row(const BmpImage* image, std::uint32_t y) {
    if (image == nullptr || y >= image->height) {
        bmp_set_status(BmpStatus::BadArgument);
        return {};
    }
    const std::uint64_t stride = bmp_padded_row_bytes(image->width, image->depth);
    const std::uint64_t start = std::uint64_t{image->height - y - 1} * stride;
    const std::uint64_t length = std::uint64_t{image->width} * (image->depth / 8u);
    if (start + length > image->pixels.size()) {
        // Only a record whose fields were changed by hand gets here.
        bmp_set_status(BmpStatus::BadArgument);
        return {};
    }
    bmp_set_status(BmpStatus::Success);
    return std::span(image->pixels).subspan(static_cast<std::size_t>(start), static_cast<std::size_t>(length));
}

const char* bmp_status_message() {
    // The status is an int underneath; any value outside the table has no text.
    const int value = static_cast<int>(bmp_status());
    if (value < 1 || value >= static_cast<int>(status_messages.size())) {
        return nullptr;
    }
    return status_messages[static_cast<std::size_t>(value)];
}
