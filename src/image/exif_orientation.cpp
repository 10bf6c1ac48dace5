#include "image/exif_orientation.h"

#include <cstring>

namespace {

constexpr std::uint16_t orientation_tag = 0x0112;
constexpr std::uint16_t short_type = 3;

// Reads EXIF's numbers in the byte order its header names.
struct TiffBytes {
    std::span<const std::uint8_t> bytes;
    bool big_endian = false;

    bool has(std::uint64_t at, std::uint64_t count) const { return at <= bytes.size() && count <= bytes.size() - at; }
    std::uint16_t u16(std::size_t at) const {
        return static_cast<std::uint16_t>(big_endian ? bytes[at] << 8 | bytes[at + 1] : bytes[at + 1] << 8 | bytes[at]);
    }
    std::uint32_t u32(std::size_t at) const {
        const std::uint32_t first = u16(at);
        const std::uint32_t second = u16(at + 2);
        return big_endian ? first << 16 | second : second << 16 | first;
    }
};

}  // namespace

std::uint8_t exif_tiff_orientation(std::span<const std::uint8_t> tiff) {
    if (tiff.size() < 8) return 1;
    TiffBytes in{tiff, false};
    if (std::memcmp(tiff.data(), "II*\0", 4) == 0) {
        in.big_endian = false;
    } else if (std::memcmp(tiff.data(), "MM\0*", 4) == 0) {
        in.big_endian = true;
    } else {
        return 1;
    }
    const std::uint32_t directory = in.u32(4);
    if (!in.has(directory, 2)) return 1;
    const std::uint16_t entries = in.u16(directory);
    // Entries of 12 bytes: tag, type, count, then the value itself when it
    // fits in 4 bytes, as one SHORT does (in the first two).
    for (std::uint32_t entry = 0; entry < entries; ++entry) {
        const std::uint64_t at = std::uint64_t{directory} + 2 + std::uint64_t{12} * entry;
        if (!in.has(at, 12)) return 1;
        const auto field = static_cast<std::size_t>(at);
        if (in.u16(field) != orientation_tag) continue;
        if (in.u16(field + 2) != short_type || in.u32(field + 4) != 1) return 1;
        const std::uint16_t value = in.u16(field + 8);
        return value >= 1 && value <= 8 ? static_cast<std::uint8_t>(value) : 1;
    }
    return 1;
}

std::uint8_t jpeg_exif_orientation(std::span<const std::uint8_t> file) {
    if (file.size() < 4 || file[0] != 0xff || file[1] != 0xd8) return 1;
    std::size_t at = 2;
    while (at < file.size()) {
        if (file[at] != 0xff) return 1;
        while (at < file.size() && file[at] == 0xff) ++at;  // fill bytes before a marker
        if (at >= file.size()) return 1;
        const std::uint8_t marker = file[at++];
        // Start of scan or end of image: the segments EXIF may be in are past.
        if (marker == 0xda || marker == 0xd9) return 1;
        // Markers without a segment: TEM and the restart markers.
        if (marker == 0x01 || (marker >= 0xd0 && marker <= 0xd7)) continue;
        if (file.size() - at < 2) return 1;
        const std::size_t length = std::size_t{file[at]} << 8 | file[at + 1];
        if (length < 2 || file.size() - at < length) return 1;
        const std::span<const std::uint8_t> segment = file.subspan(at + 2, length - 2);
        if (marker == 0xe1 && segment.size() >= 6 && std::memcmp(segment.data(), "Exif\0\0", 6) == 0)
            return exif_tiff_orientation(segment.subspan(6));
        at += length;
    }
    return 1;
}
