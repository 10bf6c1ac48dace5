// BMP image module: one Windows bitmap in memory, read from and written to
// uncompressed BMP files with the 40-byte information header at 8, 24 and 32
// bits per pixel.
//
// Every operation reports its outcome through one module-wide last status
// (bmp_status, bmp_status_message) and returns a neutral value on failure:
// null, -1, 65535, an empty span, or nothing. No operation throws, prints or
// ends the program. The module is meant for one thread.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

// One image. The first sixteen fields mirror the BMP file header and
// information header field for field; the record is never copied to or from a
// file as a block, so its layout in memory is free.
struct BmpImage {
    std::uint16_t signature = 0;   // 19778, the bytes "BM"
    std::uint32_t total_size = 0;  // size of the whole file in bytes
    std::uint16_t reserved_a = 0;
    std::uint16_t reserved_b = 0;
    std::uint32_t pixel_offset = 0;  // file offset of the pixel rows
    std::uint32_t info_size = 0;     // 40
    std::uint32_t width = 0;         // pixels per row
    std::uint32_t height = 0;        // number of rows
    std::uint16_t planes = 0;
    std::uint16_t depth = 0;               // bits per pixel: 8, 24 or 32
    std::uint32_t compression = 0;         // 0, none
    std::uint32_t image_size = 0;          // bytes of pixel rows, padding included
    std::uint32_t x_pixels_per_metre = 0;  // kept, never interpreted
    std::uint32_t y_pixels_per_metre = 0;  // kept, never interpreted
    std::uint32_t colours_used = 0;        // kept, never interpreted
    std::uint32_t colours_important = 0;   // kept, never interpreted

    // 256 entries of blue, green, red, reserved at 8 bits; empty otherwise.
    std::vector<std::uint8_t> palette;
    // image_size bytes: the rows bottom-up (the first stored row is the
    // picture's bottom row), each width * depth / 8 bytes padded to a multiple
    // of 4. Row y starts at (height - 1 - y) times that padded length; bytes
    // past the last row (an image_size larger than the rows) are kept but
    // never addressed.
    std::vector<std::uint8_t> pixels;
};

enum class BmpStatus : int {
    Success = 0,
    GeneralFailure = 1,
    NoMemory = 2,
    IoFailure = 3,
    OpenFailed = 4,
    UnsupportedFormat = 5,
    MalformedFile = 6,
    BadArgument = 7,
    WrongDepth = 8,
};

// --- Life cycle -------------------------------------------------------------

// A new zero-filled image. Status 7 for a width or height of 0, or when its
// pixel bytes (row length padded to 4 bytes, times height) or the whole file
// size would not fit 32 bits; status 5 for a depth other than 8, 24 and 32;
// status 2 when memory runs out. The caller releases it with bmp_release.
BmpImage* bmp_new(std::uint32_t width, std::uint32_t height, std::uint16_t depth);

// Frees the image and sets status 0; a null image does nothing at all and
// leaves the status as it was.
void bmp_release(BmpImage* image);

// Releases through bmp_release, for callers that want ownership in a scope.
// Note that the release sets the last status to 0.
struct BmpImageDeleter {
    void operator()(BmpImage* image) const noexcept { bmp_release(image); }
};
using BmpImagePtr = std::unique_ptr<BmpImage, BmpImageDeleter>;

// --- Files ------------------------------------------------------------------

// Loads the file opened under exactly this name in binary mode; null on
// failure. Status 7 for a null name, 4 when the file does not open, 6 for a
// short or malformed file, 5 for a variant this module does not handle
// (depth, compression, information header size, rows stored top-down), 2 when
// memory runs out or the image has no pixel bytes.
BmpImage* bmp_load(const char* file_name);

// The same decoding from bytes in memory (status 4 cannot happen).
BmpImage* bmp_load_from_memory(std::span<const std::uint8_t> bytes);

// Writes the image: header fields as the record holds them, the palette, zero
// bytes up to pixel_offset when it lies beyond the palette (or header), then
// the pixel rows. Status 7 for a null name, 3 for a null image (no file is
// touched then) or a short write, 4 when the file does not open for writing.
void bmp_save(const BmpImage* image, const char* file_name);

// --- Accessors: status 7 for a null image, 0 otherwise ------------------------

std::int32_t bmp_width(const BmpImage* image);            // -1 for null
std::int32_t bmp_height(const BmpImage* image);           // -1 for null
std::uint16_t bmp_bits_per_pixel(const BmpImage* image);  // 65535 for null

// --- Pixels and palette -----------------------------------------------------
// (x, y) counts from the top-left pixel. Checks, in order: a null image or, for
// pixel operations, x >= width or y >= height give status 7; a depth the
// operation does not accept gives status 8. A failed read writes none of its
// out-parameters; out-parameters may be null and are then skipped.

// Any depth; at 8 bits the colour comes from the pixel's palette entry.
void bmp_pixel_rgb(const BmpImage* image, std::uint32_t x, std::uint32_t y, std::uint8_t* red, std::uint8_t* green,
                   std::uint8_t* blue);
// 24 and 32 bits; the fourth byte of a 32-bit pixel is left as it is.
void bmp_put_pixel_rgb(BmpImage* image, std::uint32_t x, std::uint32_t y, std::uint8_t red, std::uint8_t green,
                       std::uint8_t blue);
// 8 bits only.
void bmp_pixel_index(const BmpImage* image, std::uint32_t x, std::uint32_t y, std::uint8_t* index);
void bmp_put_pixel_index(BmpImage* image, std::uint32_t x, std::uint32_t y, std::uint8_t index);
// 8 bits only; the reserved fourth byte of an entry is never touched.
void bmp_palette_entry(const BmpImage* image, std::uint8_t entry, std::uint8_t* red, std::uint8_t* green,
                       std::uint8_t* blue);
void bmp_put_palette_entry(BmpImage* image, std::uint8_t entry, std::uint8_t red, std::uint8_t green,
                           std::uint8_t blue);

// The stored bytes of picture row y (y = 0 is the top row): width * depth / 8
// bytes, padding excluded, in file order (blue, green, red[, fourth] per pixel,
// or palette indices at 8 bits). For writers that walk a whole image row by
// row without addressing each pixel. Any depth. Status 7 and an empty span for
// a null image or y >= height. The span stays valid until the image is
// released or its pixel buffer is replaced.
std::span<const std::uint8_t> bmp_row(const BmpImage* image, std::uint32_t y);

// --- Status -----------------------------------------------------------------

// The last status; Success when the program starts.
BmpStatus bmp_status();
// The message of the last status when it is 1 to 8 (static text); null for 0
// and for any other value.
const char* bmp_status_message();
