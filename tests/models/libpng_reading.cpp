#include "libpng_reading.h"

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <string_view>

namespace model {

namespace {

std::uint32_t be32(std::span<const std::uint8_t> bytes, std::size_t at) {
    return std::uint32_t{bytes[at]} << 24 | std::uint32_t{bytes[at + 1]} << 16 | std::uint32_t{bytes[at + 2]} << 8 |
           bytes[at + 3];
}

void put_be32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value) {
    for (std::size_t i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
}

std::uint32_t crc_of(std::span<const std::uint8_t> type_and_data) {
    return static_cast<std::uint32_t>(
        crc32(crc32(0, nullptr, 0), type_and_data.data(), static_cast<uInt>(type_and_data.size())));
}

// Renames every gAMA, sRGB and iCCP chunk between IHDR and IEND to an unknown
// ancillary chunk (the last letter in lower case), whose CRC is fitted again
// when it was right, so that libpng applies no gamma. libpng passes over
// such chunks as it passes over those it finds out of place or damaged;
// before IHDR it refuses them, and they are left so. False when a chunk
// claims more bytes than the file holds.
bool without_gamma(std::vector<std::uint8_t>& file) {
    bool header_seen = false;
    for (std::size_t at = 8; file.size() >= at + 12;) {
        const std::uint32_t length = be32(file, at);
        if (length > file.size() - at - 12) return false;
        const std::span<const std::uint8_t> type_and_data = std::span(file).subspan(at + 4, std::size_t{length} + 4);
        const std::string_view type(reinterpret_cast<const char*>(file.data() + at + 4), 4);
        if (type == "IEND") break;
        header_seen = header_seen || type == "IHDR";
        if (header_seen && (type == "gAMA" || type == "sRGB" || type == "iCCP")) {
            const bool crc_right = crc_of(type_and_data) == be32(file, at + 8 + length);
            file[at + 7] = static_cast<std::uint8_t>(file[at + 7] | 0x20);
            if (crc_right) put_be32(file, at + 8 + length, crc_of(type_and_data));
        }
        at += std::size_t{length} + 12;
    }
    return true;
}

// Deflate packs at most about 1032 bytes into one, and a pixel of one bit
// becomes 32 bits of RGBA: a picture larger than this cannot be in the file.
bool could_hold(std::uint64_t rgba_bytes, std::size_t file_size) {
    return rgba_bytes <= std::uint64_t{1040} * 32 * file_size;
}

}  // namespace

LibpngReading read_png_with_libpng(std::span<const std::uint8_t> file) {
    LibpngReading reading;
    std::vector<std::uint8_t> copy(file.begin(), file.end());
    if (!without_gamma(copy)) return reading;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_memory(&image, copy.data(), copy.size()) == 0) {
        reading.judged = true;
        reading.message = image.message;
        return reading;
    }
    if (!could_hold(std::uint64_t{4} * image.width * image.height, copy.size())) {
        png_image_free(&image);
        return reading;
    }
    reading.judged = true;
    // 16-bit samples with no gamma chunk are taken as linear, and given so.
    const bool sixteen_bit = (image.format & PNG_FORMAT_FLAG_LINEAR) != 0;
    image.format = sixteen_bit ? PNG_FORMAT_LINEAR_RGB_ALPHA : PNG_FORMAT_RGBA;
    void* pixels = nullptr;
    if (sixteen_bit) {
        reading.rgba16.resize(std::size_t{4} * image.width * image.height);
        pixels = reading.rgba16.data();
    } else {
        reading.rgba.resize(std::size_t{4} * image.width * image.height);
        pixels = reading.rgba.data();
    }
    if (png_image_finish_read(&image, nullptr, pixels, 0, nullptr) == 0) {
        reading.message = image.message;
        reading.rgba.clear();
        reading.rgba16.clear();
        return reading;
    }
    reading.read = true;
    reading.width = image.width;
    reading.height = image.height;
    return reading;
}

namespace {

// Whether the converter's 8-bit `colour` (a sample cut to its high byte) fits
// libpng's 16-bit `multiplied` = round(sample x alpha / 65535).
bool fits_multiplied(std::uint8_t colour, std::uint16_t multiplied, std::uint16_t alpha) {
    if (alpha == 65535) return multiplied >> 8 == colour;
    const std::uint64_t lowest = std::uint64_t{colour} * 256 * alpha / 65535;
    const std::uint64_t highest = ((std::uint64_t{colour} * 256 + 255) * alpha + 65534) / 65535;
    return multiplied >= lowest && multiplied <= highest;
}

}  // namespace

bool agrees_with_libpng(const LibpngReading& reading, std::uint32_t width, std::uint32_t height,
                        std::span<const std::uint8_t> rgba) {
    if (!reading.read || width != reading.width || height != reading.height ||
        rgba.size() != std::size_t{4} * width * height) {
        return false;
    }
    if (reading.rgba16.empty()) return std::ranges::equal(rgba, reading.rgba);
    for (std::size_t at = 0; at < rgba.size(); at += 4) {
        const std::uint16_t alpha = reading.rgba16[at + 3];
        if (rgba[at + 3] != alpha >> 8) return false;
        for (std::size_t c = 0; c < 3; ++c) {
            if (!fits_multiplied(rgba[at + c], reading.rgba16[at + c], alpha)) return false;
        }
    }
    return true;
}

}  // namespace model
