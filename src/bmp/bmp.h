// bmp: one Windows bitmap (BMP) image in memory, read from and written to
// uncompressed BMP files with the 40-byte information header at 8 bits per
// pixel (an index into a palette of 256 colours), 24 and 32 bits per pixel.
//
// -- The file ------------------------------------------------------------------
//
// A 14-byte file header and a 40-byte information header, 54 bytes, every
// number little-endian; then, at 8 bits only, a palette of 256 entries of 4
// bytes (blue, green, red, reserved); then the pixel rows:
//
//   offset size field               reading                        new image
//    0     2   signature           "BM", else MalformedFile        "BM"
//    2     4   total_size          kept                            pixel_offset + image_size
//    6     2   reserved_a          kept                            0
//    8     2   reserved_b          kept                            0
//   10     4   pixel_offset        rows start here when it lies    54, or 1078 at 8 bits
//                                  past the palette; inside the
//                                  palette: MalformedFile
//   14     4   info_size           40, else UnsupportedFormat      40
//   18     4   width               below 2^31, else MalformedFile  the argument
//   22     4   height              below 2^31 (bottom-up), else    the argument
//                                  UnsupportedFormat
//   26     2   planes              kept                            1
//   28     2   depth               8, 24 or 32, else Unsupported.  the argument
//   30     4   compression         0, else UnsupportedFormat       0
//   34     4   image_size          the pixel bytes read; 0 means   rows x padded row
//                                  rows x padded row; fewer than
//                                  that: MalformedFile
//   38..53     resolutions and colour counts: kept, never used     0
//
// Rows are stored bottom-up: the first stored row is the picture's bottom row
// (y = height - 1). A row holds width * depth / 8 bytes (an index at 8 bits;
// blue, green, red at 24; blue, green, red and a fourth byte at 32), padded
// with zeros to a multiple of 4 bytes, so row y starts at (height - 1 - y) x
// that padded length. An image_size larger than the rows is read and kept
// whole (a save writes it back), but its surplus is never addressed. Bytes
// after the pixel rows are not read.
//
// -- Reporting ------------------------------------------------------------------
//
// Every operation sets one module-wide last status (bmp_status) and returns a
// neutral value on failure: null, -1, 65535, an empty span, or nothing. The
// status of an operation is read right after it, before the next call into
// the module changes it. bmp_status_message gives each failure's fixed text:
//
//   Success            none (null)             every operation that succeeds,
//                                               bmp_release of an image included
//   GeneralFailure     "General error"         no operation
//   NoMemory           "Could not allocate ... bmp_new, bmp_load (also for an image
//                                               with no pixel bytes)
//   IoFailure          "File input/output ..." bmp_save, bmp_encode
//   OpenFailed         "File not found"        bmp_load, bmp_save
//   UnsupportedFormat  "File is not a supported BMP variant ..."  bmp_load, bmp_new
//   MalformedFile      "File is not a valid BMP image"            bmp_load
//   BadArgument        "An argument is invalid or out of range"   null names and
//                         images, coordinates outside the image, bmp_new sizes
//   WrongDepth         "The requested action is not compatible with the BMP's type"
//                         pixel, index and palette operations on other depths
//
// -- Use ------------------------------------------------------------------------
//
// bmp_new or bmp_load; then any accessors, pixel and palette operations and
// saves; then bmp_release (or hold the image in a BmpImagePtr). The caller owns
// every image it is given. No operation throws, prints or ends the program.
// The module is meant for one thread.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "io/byte_buffer.h"
#include "io/byte_sink.h"
#include "io/file_io.h"

// One image. The first sixteen fields mirror the file's header fields one
// for one, held as host integers; the record is never copied to or from a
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
    ByteBuffer palette;
    // image_size bytes: the rows bottom-up, each padded to a multiple of 4
    // bytes (see the top of this file).
    ByteBuffer pixels;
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

// A new zero-filled image. BadArgument for a width or height of 0, or when
// its pixel bytes (rows padded to 4 bytes, times height) or the whole file
// size would not fit 32 bits; UnsupportedFormat for a depth other than 8, 24
// and 32; NoMemory when memory runs out.
BmpImage* bmp_new(std::uint32_t width, std::uint32_t height, std::uint16_t depth);

// Frees the image and sets Success; a null image does nothing at all and
// leaves the status as it was.
void bmp_release(BmpImage* image);

// Releases through bmp_release, for callers that want ownership in a scope.
// The release sets the last status to Success, so read an operation's status
// before its image goes.
struct BmpImageDeleter {
    void operator()(BmpImage* image) const noexcept { bmp_release(image); }
};
using BmpImagePtr = std::unique_ptr<BmpImage, BmpImageDeleter>;

// --- Files ------------------------------------------------------------------

// Loads the file opened under exactly this name; null on failure.
// BadArgument for a null name, OpenFailed when the file does not open, and
// for the file itself the checks of the table above, in its order, then
// MalformedFile when the palette or rows are cut short.
BmpImage* bmp_load(const char* file_name);

// The same decoding from bytes in memory, or from any byte source (whose
// length may be unknown, as a pipe's); OpenFailed cannot happen.
BmpImage* bmp_load_from_memory(std::span<const std::uint8_t> bytes);
BmpImage* bmp_load_from_source(ByteSource& source);

// The file's bytes, sent to `sink`: header fields as the record holds them
// (nothing is recomputed), the palette, zero bytes up to pixel_offset when it
// lies beyond the palette (or header), then the pixel rows; a loaded image
// encoded unchanged is again the file it came from. IoFailure when the sink
// refuses a block; returns whether every byte reached the sink.
bool bmp_encode(const BmpImage& image, const ByteSink& sink);

// Writes the encoded image to the named file, which is created or emptied.
// BadArgument for a null name; IoFailure for a null image (no file is
// touched then), a short write or a failed close; OpenFailed when the file
// does not open for writing.
void bmp_save(const BmpImage* image, const char* file_name);

// --- Accessors: BadArgument for a null image, Success otherwise ----------------

std::int32_t bmp_width(const BmpImage* image);            // -1 for null
std::int32_t bmp_height(const BmpImage* image);           // -1 for null
std::uint16_t bmp_bits_per_pixel(const BmpImage* image);  // 65535 for null

// --- Pixels and palette -----------------------------------------------------
// (x, y) counts from the top-left pixel. Checks, in order: a null image or, for
// pixel operations, x >= width or y >= height give BadArgument; a depth the
// operation does not accept gives WrongDepth. A failed read writes none of its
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
// bytes, padding excluded, in file order. For writers that walk a whole image
// row by row without addressing each pixel. Any depth. BadArgument and an
// empty span for a null image or y >= height. The span stays valid until the
// image is released or its pixel buffer is replaced.
std::span<const std::uint8_t> bmp_row(const BmpImage* image, std::uint32_t y);

// --- Status -----------------------------------------------------------------

// The last status; Success when the program starts.
BmpStatus bmp_status();
// The message of the last status when it is a failure (static text); null for
// Success and for any value outside the table.
const char* bmp_status_message();
