// Small BMP files built byte by byte for the BMP module's tests, and a
// temporary directory for the tests that need real files.
//
// The builder writes the header at the published offsets on its own, without
// the module's layout table, so a slip in that table shows up as a failure.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include "image/bmp.h"

namespace bmp_test {

inline void put_le(std::vector<std::uint8_t>& bytes, std::size_t offset, std::uint32_t value, int size) {
    for (int i = 0; i < size; ++i) {
        bytes[offset + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

// Every header field of a BMP file, then what follows the header. Start from
// bmp_file() for a valid file and change what a test is about.
struct TestBmp {
    std::uint16_t signature = 19778;
    std::uint32_t total_size = 0;
    std::uint16_t reserved_a = 0;
    std::uint16_t reserved_b = 0;
    std::uint32_t pixel_offset = 54;
    std::uint32_t info_size = 40;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint16_t planes = 1;
    std::uint16_t depth = 24;
    std::uint32_t compression = 0;
    std::uint32_t image_size = 0;
    std::uint32_t x_pixels_per_metre = 0;
    std::uint32_t y_pixels_per_metre = 0;
    std::uint32_t colours_used = 0;
    std::uint32_t colours_important = 0;

    std::vector<std::uint8_t> palette;   // written right after the header
    std::vector<std::uint8_t> gap;       // then these
    std::vector<std::uint8_t> pixels;    // then the pixel rows
    std::vector<std::uint8_t> trailing;  // then bytes a reader should ignore

    std::vector<std::uint8_t> bytes() const {
        std::vector<std::uint8_t> out(54);
        put_le(out, 0, signature, 2);
        put_le(out, 2, total_size, 4);
        put_le(out, 6, reserved_a, 2);
        put_le(out, 8, reserved_b, 2);
        put_le(out, 10, pixel_offset, 4);
        put_le(out, 14, info_size, 4);
        put_le(out, 18, width, 4);
        put_le(out, 22, height, 4);
        put_le(out, 26, planes, 2);
        put_le(out, 28, depth, 2);
        put_le(out, 30, compression, 4);
        put_le(out, 34, image_size, 4);
        put_le(out, 38, x_pixels_per_metre, 4);
        put_le(out, 42, y_pixels_per_metre, 4);
        put_le(out, 46, colours_used, 4);
        put_le(out, 50, colours_important, 4);
        for (const auto* part : {&palette, &gap, &pixels, &trailing}) {
            out.insert(out.end(), part->begin(), part->end());
        }
        return out;
    }
};

// Recognisable, position-dependent bytes: a byte read from the wrong place
// shows.
inline std::vector<std::uint8_t> pattern(std::size_t count, std::uint8_t seed) {
    std::vector<std::uint8_t> bytes(count);
    for (std::size_t i = 0; i < count; ++i) {
        bytes[i] = static_cast<std::uint8_t>(seed + 7 * i + 1);
    }
    return bytes;
}

inline std::uint32_t padded_row(std::uint32_t width, std::uint16_t depth) {
    return (width * (depth / 8u) + 3u) / 4u * 4u;
}

// A valid uncompressed file: exact image_size and total_size, a patterned
// palette at 8 bits and patterned pixel rows.
inline TestBmp bmp_file(std::uint32_t width, std::uint32_t height, std::uint16_t depth) {
    TestBmp file;
    file.width = width;
    file.height = height;
    file.depth = depth;
    file.image_size = padded_row(width, depth) * height;
    if (depth == 8) {
        file.palette = pattern(1024, 0x40);
        file.pixel_offset = 1078;
    }
    file.pixels = pattern(file.image_size, 0x10);
    file.total_size = file.pixel_offset + file.image_size;
    return file;
}

inline std::vector<std::uint8_t> read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void write_file(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A fresh directory under the system's temporary directory, removed with
// everything in it when the object goes.
class TempDir {
public:
    TempDir() {
        static std::atomic<unsigned> counter{0};
        std::random_device random;
        const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
        path_ = std::filesystem::temp_directory_path() / ("basconst_bmp_" + std::to_string(random()) + "_" +
                                                          std::to_string(stamp) + "_" + std::to_string(counter++));
        std::filesystem::create_directories(path_);
    }
    ~TempDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    std::string file(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

}  // namespace bmp_test
