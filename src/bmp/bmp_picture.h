// bmp_picture: a BMP file of any common variant decoded to a picture of 8-bit
// red, green, blue and alpha, rows from the top. It stands beside the
// module's image operations (bmp.h), which read only the uncompressed 8, 24
// and 32-bit files with the 40-byte header and which it leaves as they are.
//
// -- The file ------------------------------------------------------------------
//
// A 14-byte file header ("BM" at 0, pixel_offset at 10; its other fields are
// not used), an information header whose first 4 bytes give its size, then
// the bit-field masks that do not fit in it, the palette, any bytes up to
// pixel_offset, and the pixel data. Every number is little-endian.
//
//   information header   width, height          depth, compression   palette entries
//   12 (OS/2 core)       unsigned 16 bits at    depth at 24; no      3 bytes: blue,
//                        18 and 20              compression field    green, red
//   40, 52, 56, 64,      signed 32 bits at      depth at 28,         4 bytes: blue, green,
//   108, 124             18 and 22              compression at 30    red, unused
//
// The 64-byte header is OS/2's second one; its first 40 bytes are read as the
// 40-byte header, and only compressions 0, 1 and 2 mean there what they mean
// in Windows files (3 is Huffman coding and 4 RLE24: UnsupportedFormat).
//
// Beyond these, only colours_used (at 46) and the masks are used: planes,
// image_size, resolutions, colours_important, colour spaces, gamma, intent
// and profiles are not looked at.
//
// Compression and depth (bits per pixel):
//   0 none          1, 4, 8 (palette); 16 (5-5-5 masks 0x7c00, 0x03e0, 0x001f);
//                   24 (blue, green, red bytes); 32 (blue, green, red, a
//                   fourth byte that is ignored)
//   1 RLE8          8 only;  2 RLE4  4 only
//   3 bit fields    16 and 32: masks for red, green and blue, and alpha when
//   6 with alpha    the header is 56 bytes or longer (3) or always (6)
//   4, 5 (JPEG, PNG inside the file) and any other value: UnsupportedFormat
//
// The masks are the 32-bit numbers at file offsets 54, 58, 62 and (when
// alpha is given) 66: red, green, blue, alpha. Those that lie past the end
// of the information header follow it directly: 12 bytes after a 40-byte
// header (16 for compression 6), 4 after a 52-byte header for compression 6.
// A mask must be 0 or one run of contiguous set bits, inside the pixel's
// bits (16 or 32), and no two masks may share a bit; anything else is
// MalformedFile. Masks in the header are ignored unless the compression is
// 3 or 6.
//
// The palette, at 1, 4 and 8 bits only: colours_used entries, or 2^depth when
// it is 0; up to 256 entries are read, those past 2^depth never being
// indexed; more than 256 is MalformedFile. The 12-byte header has no
// colours_used: its palette runs from the header's end to pixel_offset, at
// most 2^depth entries (writers leave out entries past the last one used). A pixel whose index lies past the palette is
// opaque black. At 16, 24 and 32 bits colours_used is not looked at: a palette there only advises displays, and
// pixel_offset passes over it.
//
// pixel_offset must lie at or past the end of header, masks and palette
// (inside them it is MalformedFile); the bytes between are skipped.
//
// Rows are stored bottom-up, or top-down when the height is negative (not
// with RLE: MalformedFile). Uncompressed rows hold width x depth bits, pixels
// from the most significant bits of a byte at 1 and 4 bits, padded to a
// multiple of 4 bytes; the file must hold every row, padding included.
//
// RLE data (always bottom-up) are pairs of bytes from pixel_offset on: a count
// n > 0 and a value paint n pixels (RLE8: the value's index; RLE4: its high
// and low nibbles by turns); 0, 0 ends the line; 0, 1 ends the bitmap; 0, 2,
// dx, dy moves dx right and dy rows up; 0, n (n >= 3) is an absolute run of n
// indices (RLE8 bytes, RLE4 nibbles high first) padded to an even number of
// bytes. Pixels the codes pass over are transparent (0, 0, 0, 0). A run or an
// absolute run that would pass the end of its row or the last row, or a
// delta that would leave the picture, is MalformedFile; so are data that end
// inside a delta or an absolute run, or before the end-of-bitmap code while
// a row is still unended. An end of line after the last row does nothing;
// bytes after the end of bitmap are not looked at.
//
// -- The picture ------------------------------------------------------------------
//
// Palette colours and 24-bit pixels are taken as they are, alpha 255. A
// 16 or 32-bit pixel is the little-endian number of its bytes; a channel is
// its bits under the mask, and a channel of n bits with value v becomes
// (v x 255 + (2^n - 1) / 2) / (2^n - 1), v x 255 / (2^n - 1) rounded; a mask
// of 0 gives 0, or 255 for alpha. Alpha is read only with compression 3 or 6
// and a non-zero alpha mask; when it is 0 in every pixel (writers that
// declare an alpha channel and leave it empty) the picture is opaque: 255
// throughout. has_alpha tells whether any pixel is not fully opaque.
//
// -- Refusals ----------------------------------------------------------------------
//
// Checks in this order, each with a short reason naming what was found:
//   MalformedFile      the file ends inside the 14-byte file header; no "BM"
//   MalformedFile      the file ends before the information header's size
//   UnsupportedFormat  an information header size other than 12, 40, 52, 56,
//                      64, 108, 124
//   MalformedFile      the file ends inside the information header
//   UnsupportedFormat  compression other than 0, 1, 2 with the 64-byte
//                      header; compression 4 or 5, or other than 0, 1, 2,
//                      3, 6;
//                      a depth other than 1, 4, 8, 16, 24, 32
//   MalformedFile      a depth the compression does not take; a width or
//                      height of 0, a negative width, a height of -2^31;
//                      top-down rows with RLE
//   UnsupportedFormat  a width or height past 65,535 (the device's table
//                      cannot hold it)
//   MalformedFile      masks cut short or not as above; a palette of more
//                      than 256 entries, or cut short; a pixel_offset inside
//                      header, masks or palette, or past the end of the file;
//                      pixel rows cut short; RLE data broken as above
//   NoMemory           no memory for the data or the picture
//
// -- Memory ------------------------------------------------------------------------
//
// Nothing is allocated for a region the source cannot supply: uncompressed rows
// are taken through read_bytes, which refuses a claim past a known length at
// once (and reads a source of unknown length in growing steps). The pixel data
// are taken whole before the first row is decoded, and every RLE code is
// checked first, so that a broken file gives its refusal before any row:
// from a memory source they are read where they lie, from a file into one
// buffer. Rows are then decoded one at a time from the top into a row of 4
// bytes a pixel (3 for 32-bit pixels without alpha; 24-bit rows are handed
// over where they lie, as BGR); an RLE picture also notes where each row's codes begin (16
// bytes a row), for its codes run from the bottom row up. Memory is that,
// plus a file's pixel data, plus for bmp_read_picture the picture it gathers
// (4 bytes a pixel). RLE data may legitimately paint a picture larger than
// the file: a run of 255 pixels takes two bytes, and the codes that skip
// pixels (left transparent) take a few bytes however far they skip. A
// picture of up to 16,777,216 pixels (4096 x 4096, 64 MiB) is read whatever
// its data; a larger one only with at least a byte of RLE data for every 256
// pixels, which every picture drawn by runs has, so that a file of a few
// bytes cannot demand gigabytes (UnsupportedFormat otherwise).
//
// -- Use ---------------------------------------------------------------------------
//
// bmp_read_picture_rows hands the picture to a sink row by row
// (picture/picture.h) and tells whether any pixel is transparent, which it
// knows before the first row; bmp_read_picture gathers the rows into one
// picture. Every function sets the module's last status (bmp_status) to the
// one it returns. On Success `reason` is empty; on a failure the picture is
// empty (0 x 0, no bytes), and the rows a sink was given (none, but for want
// of memory part way) are to be dropped. They throw nothing of their own,
// and std::bad_alloc or std::length_error from a sink is NoMemory as well.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "bmp/bmp.h"
#include "io/byte_buffer.h"
#include "io/file_io.h"
#include "picture/picture.h"

// A picture decoded from any common BMP variant: 8-bit red, green, blue and
// alpha for every pixel, rows from the top; has_alpha tells whether any pixel
// is not fully opaque.
using BmpPicture = RgbaPicture;

// Reads the BMP file from `source`, from its current position, handing its
// rows to `sink` from the top: BGR for 24 and 32-bit pixels without masks
// (which cannot be transparent), RGBA for every other kind.
BmpStatus bmp_read_picture_rows(ByteSource& source, const PictureSink& sink, bool& has_alpha, std::string& reason);

// Reads the BMP file from `source`, from its current position, into `picture`.
BmpStatus bmp_read_picture(ByteSource& source, BmpPicture& picture, std::string& reason);
BmpStatus bmp_read_picture_from_memory(std::span<const std::uint8_t> bytes, BmpPicture& picture, std::string& reason);
