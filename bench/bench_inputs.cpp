/*
 * Draws the benchmark inputs in memory and re-encodes them. Every draw uses its own fixed seed, so
 * the bytes are the same on every run. draw_bench_image makes a 24-bit picture whose rows hold
 * blue, green, red. bench_bmp32, bench_png and bench_jpeg each read those rows back in red, green,
 * blue order. draw_bench_font builds a BFF header and a white-on-black glyph grid, then hands both
 * to bff_encode.
 */
#include "bench_inputs.h"

#include <png.h>

#include <cstdio>
// jpeglib.h needs the size_t and FILE of <cstdio> first.
#include <jpeglib.h>

#include <csetjmp>
#include <cstdlib>

#include "font/bff.h"

namespace {

// SplitMix64: a small generator whose sequence is fixed by its seed alone.
struct Random {
    std::uint64_t state;
    std::uint64_t next() {
        std::uint64_t z = (state += 0x9e3779b97f4a7c15u);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9u;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebu;
        return z ^ (z >> 31);
    }
};

std::uint8_t clamp_channel(int value) {
    // Clamps to 0..255, for example -20 gives 0 and 280 gives 255.
    return static_cast<std::uint8_t>(value < 0 ? 0 : value > 255 ? 255 : value);
}

}  // namespace

BmpImagePtr draw_bench_image(std::uint32_t width, std::uint32_t height) {
    BmpImagePtr image(bmp_new(width, height, 24));
    if (!image) return image;
    Random random{0x62617363'6f6e7374u};
    // Widened to 64 bits so the sum cannot overflow. Since x + y is at most width + height - 2,
    // blue's base stays below 255.
    const std::uint64_t diagonal = std::uint64_t{width} + height;
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            const std::uint64_t noise = random.next();
            // Each channel takes 6 bits from its own byte of one draw, giving -32..31.
            const auto jitter = [noise](int shift) { return static_cast<int>((noise >> shift) & 63) - 32; };
            // Example: width 1024 and x 512 give 512 * 255 / 1024 = 127 before jitter. A side of 0
            // runs no loop, so nothing divides by it.
            const int red = static_cast<int>(std::uint64_t{x} * 255 / width) + jitter(0);
            const int green = static_cast<int>(std::uint64_t{y} * 255 / height) + jitter(8);
            const int blue = static_cast<int>((std::uint64_t{x} + y) * 255 / diagonal) + jitter(16);
            bmp_put_pixel_rgb(image.get(), x, y, clamp_channel(red), clamp_channel(green), clamp_channel(blue));
        }
    }
    return image;
}

BmpImagePtr bench_bmp32(const BmpImage& picture) {
    BmpImagePtr image(bmp_new(picture.width, picture.height, 32));
    if (!image) return image;
    for (std::uint32_t y = 0; y < picture.height; ++y) {
        const std::span<const std::uint8_t> row = bmp_row(&picture, y);
        for (std::uint32_t x = 0; x < picture.width; ++x) {
            // The source row stores blue first, so indices 2, 1, 0 give red, green, blue. This
            // assumes a 24-bit picture.
            bmp_put_pixel_rgb(image.get(), x, y, row[3 * x + 2], row[3 * x + 1], row[3 * x]);
        }
    }
    return image;
}

std::vector<std::uint8_t> bench_png(const BmpImage& picture) {
    std::vector<std::uint8_t> rgb;
    rgb.reserve(std::size_t{3} * picture.width * picture.height);
    for (std::uint32_t y = 0; y < picture.height; ++y) {
        const std::span<const std::uint8_t> row = bmp_row(&picture, y);
        for (std::uint32_t x = 0; x < picture.width; ++x) {
            rgb.insert(rgb.end(), {row[3 * x + 2], row[3 * x + 1], row[3 * x]});
        }
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = picture.width;
    image.height = picture.height;
    image.format = PNG_FORMAT_RGB;
    png_alloc_size_t size = 0;
    // With a null buffer, libpng only reports the size needed. A row stride of 0 lets it derive
    // the stride from the width.
    if (png_image_write_to_memory(&image, nullptr, &size, 0, rgb.data(), 0, nullptr) == 0) return {};
    std::vector<std::uint8_t> file(size);
    if (png_image_write_to_memory(&image, file.data(), &size, 0, rgb.data(), 0, nullptr) == 0) return {};
    // The second call sets size to the bytes actually written.
    file.resize(size);
    return file;
}

namespace {

// libjpeg's errors leave by a long jump back to bench_jpeg.
struct JpegErrors {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

[[noreturn]] void jpeg_failed(j_common_ptr info) {
    std::longjmp(reinterpret_cast<JpegErrors*>(info->err)->jump, 1);
}

// The part that libjpeg may leave by a long jump: what it fills lives in the
// caller.
bool compress_jpeg(jpeg_compress_struct& info, JpegErrors& errors, const BmpImage& picture,
                   std::vector<std::uint8_t>& rgb, unsigned char*& file, unsigned long& size) {
    // A longjmp from jpeg_failed returns here a second time, with a nonzero value. Everything
    // libjpeg fills is owned by the caller, so it is still valid afterwards.
    if (setjmp(errors.jump) != 0) return false;
    jpeg_create_compress(&info);
    // libjpeg allocates the output and sets file and size when compression finishes. bench_jpeg
    // frees the buffer.
    jpeg_mem_dest(&info, &file, &size);
    info.image_width = picture.width;
    info.image_height = picture.height;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 90, TRUE);
    jpeg_start_compress(&info, TRUE);
    // One RGB row buffer, reused for every scanline.
    rgb.resize(std::size_t{3} * picture.width);
    while (info.next_scanline < info.image_height) {
        const std::span<const std::uint8_t> row = bmp_row(&picture, info.next_scanline);
        for (std::size_t x = 0; x < picture.width; ++x) {
            rgb[3 * x] = row[3 * x + 2];
            rgb[3 * x + 1] = row[3 * x + 1];
            rgb[3 * x + 2] = row[3 * x];
        }
        JSAMPROW rows[] = {rgb.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    return true;
}

}  // namespace

std::vector<std::uint8_t> bench_jpeg(const BmpImage& picture) {
    jpeg_compress_struct info{};
    JpegErrors errors{};
    info.err = jpeg_std_error(&errors.manager);
    // Replacing error_exit makes every libjpeg error jump back into compress_jpeg.
    errors.manager.error_exit = jpeg_failed;
    std::vector<std::uint8_t> rgb;
    unsigned char* file = nullptr;
    unsigned long size = 0;
    std::vector<std::uint8_t> bytes;
    // The bytes are copied only on success. The destroy and free steps run on both paths.
    if (compress_jpeg(info, errors, picture, rgb, file, size)) bytes.assign(file, file + size);
    jpeg_destroy_compress(&info);
    std::free(file);
    return bytes;
}

std::vector<std::uint8_t> draw_bench_font(const BenchFontShape& shape) {
    // Cell sides must be at least 2, because half and cell_height - 1 are later used as divisors.
    if (shape.cell_width < 2 || shape.cell_height < 2 || shape.columns == 0 || shape.glyphs % shape.columns != 0 ||
        shape.first_char > 255) {
        return {};
    }
    BffHeader header = bff_grid_header(shape.columns, shape.glyphs / shape.columns, shape.cell_width, shape.cell_height,
                                       static_cast<std::uint8_t>(shape.first_char));
    Random random{0x62666620'666f6e74u};
    const std::uint32_t half = shape.cell_width / 2;
    // Each width is half plus a draw below half, so an 8-wide cell gives 4..7.
    for (auto& width : header.char_widths) width = static_cast<std::uint8_t>(half + random.next() % half);

    // The last column and row of every cell stay blank, as spacing.
    std::vector<std::uint8_t> pixels(std::size_t{3} * header.image_width * header.image_height, 0);
    for (std::uint32_t glyph = 0; glyph < shape.glyphs; ++glyph) {
        // Each bit of the pattern lights one cell of an 8 x 8 grid, scaled to the glyph cell.
        const std::uint64_t pattern = random.next();
        // Glyphs fill the grid row by row: glyph 20 with 19 columns sits in column 1 of row 1.
        const std::uint32_t left = glyph % shape.columns * shape.cell_width;
        const std::uint32_t top = glyph / shape.columns * shape.cell_height;
        for (std::uint32_t row = 0; row + 1 < shape.cell_height; ++row) {
            for (std::uint32_t column = 0; column + 1 < shape.cell_width; ++column) {
                // Both quotients are 0..7, because row and column stay below side - 1. Example
                // with an 8-pixel cell: row 6 gives 48 / 7 = 6 and column 3 gives 24 / 7 = 3, so
                // bit 6 * 8 + 3 = 51.
                const std::uint32_t bit = row * 8 / (shape.cell_height - 1) * 8 + column * 8 / (shape.cell_width - 1);
                if ((pattern >> bit & 1) == 0) continue;
                // Pixels are three bytes each, laid out row-major across the whole grid image.
                const std::size_t at = 3 * (std::size_t{top + row} * header.image_width + left + column);
                pixels[at] = pixels[at + 1] = pixels[at + 2] = 255;
            }
        }
    }
    return bff_encode(header, pixels);
}
