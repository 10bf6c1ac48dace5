/*
 * Builds test inputs and scratch state: temporary folders, whole-file reads and writes, BFF font
 * pictures packed and written through a caller's FontWriter into a string, BMP files laid out byte
 * by byte at fixed header offsets, BDF font text, and PNG files written and read with libpng.
 * TestBmp and TestBmpVariant hold header fields plus the sections after the header, and their
 * bytes() write the fields with put_le and then append palette, gap, pixels and trailing in that
 * order. encode_bmp fills a TestBmpVariant from an RgbaPicture by choosing masks, palette indices
 * or RLE runs, and sets image_size and total_size last because total_size depends on
 * data_offset().
 */
#include "fixtures.h"

#include <algorithm>
#include <atomic>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

#include <png.h>

#include "font/glyph_packer.h"
#include "io/text_output.h"

namespace test {

// Tries up to 100 names, each built from a random number and a process-wide counter.
// create_directory returns false when the name already exists, so a clash moves on to the next
// name; after 100 clashes the constructor throws. The counter is atomic, so constructions on
// different threads still get distinct suffixes.
TempDir::TempDir() {
    static std::atomic<unsigned> counter{0};
    std::random_device entropy;
    const auto base = std::filesystem::temp_directory_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        path = base / ("basconst-test-" + std::to_string(entropy()) + "-" + std::to_string(counter++));
        if (std::filesystem::create_directory(path)) return;
    }
    throw std::runtime_error("cannot create a temporary folder");
}

TempDir::~TempDir() {
    // The error_code overload keeps a cleanup failure from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
}

std::string read_file(const std::filesystem::path& path) {
    // Binary mode returns the bytes unchanged, with no line-ending translation.
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

Bytes read_bytes(const std::filesystem::path& path) {
    const std::string bytes = read_file(path);
    return Bytes(bytes.begin(), bytes.end());
}

void write_file(const std::filesystem::path& path, std::string_view bytes) {
    // Opening truncates an existing file. A failed open or a short write leaves the stream failed,
    // and the check below turns that into an exception.
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

void write_file(const std::filesystem::path& path, const Bytes& bytes) {
    write_file(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::filesystem::path utf8_path(const std::string& name) {
    // Building the path from char8_t makes the bytes read as UTF-8 rather than in the platform's
    // narrow encoding.
    return std::filesystem::path(std::u8string(name.begin(), name.end()));
}

std::vector<std::string> folder_entries(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::u8string name = entry.path().filename().u8string();
        names.emplace_back(name.begin(), name.end());
    }
    // directory_iterator gives no order, so sorting makes the result comparable.
    std::sort(names.begin(), names.end());
    return names;
}

FontPicture::FontPicture(std::uint32_t image_width, std::uint32_t image_height, std::uint32_t cell_width,
                         std::uint32_t cell_height)
    : pixels(std::size_t{3} * image_width * image_height, 0) {
    header = bff_grid_header(0, 0, cell_width, cell_height, 32);
    // The image size is set after the grid header is built, so the picture's dimensions come from
    // the constructor arguments.
    header.image_width = image_width;
    header.image_height = image_height;
}

void FontPicture::set(std::uint32_t x, std::uint32_t y) {
    // The pixels are in row-major order, for example (2, 1) in an 18-wide picture starts at 3 *
    // (18 + 2) = 60. at() throws when x or y lies outside the picture.
    const std::size_t at = 3 * (std::size_t{y} * header.image_width + x);
    pixels.at(at) = pixels.at(at + 1) = pixels.at(at + 2) = 255;
}

void FontPicture::fill() {
    std::fill(pixels.begin(), pixels.end(), std::uint8_t{255});
}

FontPicture two_cell_font() {
    // The picture is 18 x 9: two 9 x 9 cells.
    FontPicture font(18, 9, 9, 9);
    font.header.char_widths[0] = 3;
    font.header.char_widths[1] = 9;
    font.header.char_widths[32] = 7;
    font.header.char_widths[33] = 8;
    // Row i gets (i, i) in the left cell and every x from 9 to 17 in the right cell.
    for (std::uint32_t i = 0; i < 9; ++i) {
        font.set(i, i);
        for (std::uint32_t x = 9; x < 18; ++x) font.set(x, i);
    }
    return font;
}

std::string format_font(const FontPicture& picture, std::string_view name, FontWriter writer) {
    PackedFont font;
    // Anything other than PackResult::Packed throws, so the writer only ever sees a packed font.
    if (pack_font(picture.file(), font) != PackResult::Packed) throw std::runtime_error("the font does not pack");
    std::string text;
    TextOutput out = text_output_open(string_sink(text));
    writer(font, name, out);
    // The writer's output is only checked after the flush, so a write error surfaces here.
    if (!text_output_flush(out)) throw std::runtime_error("the font was not written");
    return text;
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    // Each line feed closes one element, and the remainder is always pushed. For example "a\nb\n"
    // gives "a", "b", "" and an empty text gives one empty string.
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        lines.push_back(text.substr(start, end - start));
    }
    lines.push_back(text.substr(start));
    return lines;
}

const std::string tiny_font_table =
    "// KL_UNIT2 type font file\n"
    "constant tiny$ { 0x51,0x20,0x87,0xa2, \\\n"
    "0x08,0x09,0x03,0x09,0x0b,0x00,0x00,0x14,0x00, \\\n"
    "0x07,0x80,0x40,0x20,0x10,0x08,0x04,0x02,0x01,0x00,0x00,0x08,0xff,0xff, \\\n"
    "0xff,0xff,0xff,0xff,0xff,0xff,0xff,0x00,0x00,0x00,0x00,0x00,0x00,0x00, \\\n"
    "0x00,0x00,0x00,0x00,0x00,00 }\n ";

namespace {

// Writes the low `size` bytes of value, least significant first; 54 as 4 bytes becomes 36 00 00
// 00. The caller must have sized `bytes` to hold them.
void put_le(Bytes& bytes, std::size_t offset, std::uint32_t value, int size) {
    for (int i = 0; i < size; ++i) {
        bytes[offset + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

}  // namespace

Bytes TestBmp::bytes() const {
    // The 54 bytes are the 14-byte file header plus a 40-byte information header. This layout is
    // written whatever info_size holds, so a test can give a mismatched info_size.
    Bytes out(54);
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
    // The sections follow the header directly; pixel_offset is not used to place them.
    for (const Bytes* part : {&palette, &gap, &pixels, &trailing}) out.insert(out.end(), part->begin(), part->end());
    return out;
}

Bytes pattern(std::size_t count, std::uint8_t seed) {
    Bytes bytes(count);
    // Byte i is seed + 7i + 1 modulo 256, for example seed 0x10 gives 0x11, 0x18, 0x1f. Because 7
    // is odd, the values repeat only every 256 bytes.
    for (std::size_t i = 0; i < count; ++i) bytes[i] = static_cast<std::uint8_t>(seed + 7 * i + 1);
    return bytes;
}

std::uint32_t padded_row(std::uint32_t width, std::uint16_t depth) {
    // Only whole-byte depths work here, since depth / 8 is 0 below 8. For example width 3 at 24
    // bits gives (9 + 3) / 4 * 4 = 12.
    return (width * (depth / 8u) + 3u) / 4u * 4u;
}

TestBmp bmp_file(std::uint32_t width, std::uint32_t height, std::uint16_t depth) {
    TestBmp file;
    file.width = width;
    file.height = height;
    file.depth = depth;
    file.image_size = padded_row(width, depth) * height;
    if (depth == 8) {
        // 1024 bytes are 256 four-byte entries, so the pixels start at 54 + 1024 = 1078.
        file.palette = pattern(1024, 0x40);
        file.pixel_offset = 1078;
    }
    file.pixels = pattern(file.image_size, 0x10);
    // The palette is counted through pixel_offset, so total_size stays exact at 8 bits.
    file.total_size = file.pixel_offset + file.image_size;
    return file;
}

Bytes RgbaPicture::bytes() const {
    Bytes out;
    // Four bytes per pixel in red, green, blue, alpha order, in the pixels' own order.
    for (const Rgba& pixel : pixels) out.insert(out.end(), {pixel.red, pixel.green, pixel.blue, pixel.alpha});
    return out;
}

std::uint32_t TestBmpVariant::data_offset() const {
    // An explicit pixel_offset always wins, even when it disagrees with the layout bytes() writes.
    if (pixel_offset) return *pixel_offset;
    const std::uint32_t header_end = 14 + info_size;
    // Stored masks start at 54, right after a 40-byte header, unless the header already covers
    // them. For example info_size 40 with 3 masks ends at max(54, 66) = 66, and info_size 108 ends
    // at 122.
    const std::uint32_t masks_end = mask_count == 0 ? header_end : std::max(header_end, 54 + 4 * mask_count);
    return masks_end + static_cast<std::uint32_t>(palette.size() + gap.size());
}

Bytes TestBmpVariant::bytes() const {
    const std::size_t header_end = 14 + std::size_t{info_size};
    const std::size_t masks_end = mask_count == 0 ? header_end : std::max<std::size_t>(header_end, 54 + 4 * mask_count);
    // At least 18 bytes, so the info_size field at 14 to 17 fits even when info_size is tiny (0
    // gives a header end of 14).
    Bytes out(std::max<std::size_t>(masks_end, 18), 0);
    put_le(out, 0, signature, 2);
    put_le(out, 2, total_size, 4);
    put_le(out, 10, data_offset(), 4);
    put_le(out, 14, info_size, 4);
    // A field is written only where the header (or the masks after it) has room.
    const auto put = [&out, masks_end](std::size_t offset, std::uint32_t value, int size) {
        if (offset + static_cast<std::size_t>(size) <= masks_end) put_le(out, offset, value, size);
    };
    // The 12-byte header stores width, height, planes and depth as 16-bit fields, with no
    // compression or sizes.
    if (info_size == 12) {
        put(18, static_cast<std::uint32_t>(width), 2);
        put(20, static_cast<std::uint32_t>(height), 2);
        put(22, planes, 2);
        put(24, depth, 2);
    } else {
        put(18, static_cast<std::uint32_t>(width), 4);
        put(22, static_cast<std::uint32_t>(height), 4);
        put(26, planes, 2);
        put(28, depth, 2);
        put(30, compression, 4);
        put(34, image_size, 4);
        put(46, colours_used, 4);
        // Mask i lives at 54 + 4i. With info_size 56 all four fit inside the header (66 + 4 <= 70)
        // and are written even when mask_count is 0.
        for (std::size_t i = 0; i < 4; ++i) {
            // Masks in the header are written whatever the count; after it, only as many as counted.
            const std::size_t offset = 54 + 4 * i;
            if (offset + 4 <= header_end || i < mask_count) put(offset, masks[i], 4);
        }
    }
    // The palette, gap, pixels and trailing sections follow the header and masks, matching what
    // data_offset() counts.
    for (const Bytes* section : {&palette, &gap, &pixels, &trailing}) {
        out.insert(out.end(), section->begin(), section->end());
    }
    return out;
}

namespace {

// -1 can never be a palette index, so it cannot clash with a real colour.
constexpr int transparent_index = -1;  // a pixel the RLE data pass over

// One stored row's palette indices (or transparent_index) as RLE data, ending
// with an end of line.
void rle_row(const std::vector<int>& row, bool rle4, Bytes& out) {
    const std::size_t width = row.size();
    // An RLE4 run byte alternates its two nibbles, so repeating the index in both (5 becomes 0x55)
    // paints every pixel of the run the same.
    const auto packed_pair = [rle4](int index) { return static_cast<std::uint8_t>(rle4 ? index << 4 | index : index); };
    std::size_t x = 0;
    while (x < width) {
        // A transparent stretch that reaches the row end is left to the end of line. Otherwise it
        // is skipped with deltas 0, 2, dx, 0 of at most 255 pixels each, so 300 pixels take a
        // delta of 255 and then one of 45.
        if (row[x] == transparent_index) {
            std::size_t end = x;
            while (end < width && row[end] == transparent_index) ++end;
            if (end == width) break;  // the end of line passes over the rest
            for (; x < end; x += std::min<std::size_t>(end - x, 255)) {
                out.insert(out.end(), {0, 2, static_cast<std::uint8_t>(std::min<std::size_t>(end - x, 255)), 0});
            }
            continue;
        }
        // Equal indices are gathered up to 255, the most one count byte holds.
        std::size_t run = 1;
        while (x + run < width && run < 255 && row[x + run] == row[x]) ++run;
        if (run >= 2) {
            out.insert(out.end(), {static_cast<std::uint8_t>(run), packed_pair(row[x])});
            x += run;
            continue;
        }
        // Mixed indices up to a pair of equal ones, a transparent pixel or 255.
        std::size_t end = x;
        // The stretch stops before a pixel that begins an equal pair, at a transparent pixel or at
        // 255. It holds at least row[x], since a run of 1 means row[x + 1] differs.
        while (end < width && end - x < 255 && row[end] != transparent_index &&
               !(end + 1 < width && row[end + 1] == row[end])) {
            ++end;
        }
        const std::size_t count = end - x;
        // After escape 0, the counts 0, 1 and 2 mean end of line, end of bitmap and delta, so 1 or
        // 2 mixed pixels are written as runs of length 1. In RLE4 the pixel goes in the high
        // nibble.
        if (count < 3) {
            for (; x < end; ++x) out.insert(out.end(), {1, static_cast<std::uint8_t>(rle4 ? row[x] << 4 : row[x])});
            continue;
        }
        // Absolute mode writes 0, then the count, then the indices; in RLE4 they go two to a byte,
        // high nibble first.
        out.insert(out.end(), {0, static_cast<std::uint8_t>(count)});
        Bytes data;
        for (std::size_t i = 0; i < count; ++i) {
            if (!rle4) {
                data.push_back(static_cast<std::uint8_t>(row[x + i]));
            } else if (i % 2 == 0) {
                data.push_back(static_cast<std::uint8_t>(row[x + i] << 4));
            } else {
                data.back() = static_cast<std::uint8_t>(data.back() | row[x + i]);
            }
        }
        // Absolute data is padded to an even length. For example 5 RLE4 indices take 3 bytes and
        // are padded to 4.
        if (data.size() % 2 != 0) data.push_back(0);
        out.insert(out.end(), data.begin(), data.end());
        x = end;
    }
    out.insert(out.end(), {0, 0});
}

std::uint32_t low_bit(std::uint32_t mask) {
    // In two's complement, mask & -mask keeps only the lowest set bit, for example 0x03e0 gives
    // 0x0020.
    return mask & (~mask + 1);
}

std::uint32_t bit_count(std::uint32_t mask) {
    std::uint32_t bits = 0;
    for (; mask != 0; mask >>= 1) bits += mask & 1u;
    return bits;
}

// The 8-bit `value` stored in the channel under `mask`.
std::uint32_t pack_channel(std::uint8_t value, std::uint32_t mask) {
    if (mask == 0) return 0;
    // The mask is treated as one contiguous run of bits, and the 64-bit arithmetic lets a full
    // 32-bit mask shift without overflow.
    const std::uint64_t top = (std::uint64_t{1} << bit_count(mask)) - 1;
    // Rounded scaling, for example 200 in a 5-bit channel gives (200 * 31 + 127) / 255 = 24. Under
    // mask 0x7c00 this is 24 * 0x400 = 0x6000.
    const std::uint64_t stored = (std::uint64_t{value} * top + 127) / 255;
    return static_cast<std::uint32_t>(stored * low_bit(mask));
}

}  // namespace

TestBmpVariant encode_bmp(const RgbaPicture& picture, const BmpEncoding& encoding) {
    // The pixel count must equal width x height, since every index below relies on it.
    if (picture.pixels.size() != std::size_t{picture.width} * picture.height) {
        throw std::runtime_error("the picture does not have width x height pixels");
    }
    TestBmpVariant file;
    file.info_size = encoding.info_size;
    file.width = static_cast<std::int32_t>(picture.width);
    // A negative height marks top-down rows.
    file.height = static_cast<std::int32_t>(picture.height) * (encoding.top_down ? -1 : 1);
    file.depth = encoding.depth;
    file.compression = encoding.compression;
    const bool bit_fields = encoding.compression == 3 || encoding.compression == 6;
    std::array<std::uint32_t, 4> masks = encoding.masks;
    if (bit_fields) {
        file.masks = masks;
        // The alpha mask is stored when compression 6 asks for it or when a header of 56 bytes or
        // more has room for it.
        file.mask_count = encoding.compression == 6 || encoding.info_size >= 56 ? 4 : 3;
    } else if (encoding.depth == 16) {
        // Without bit fields the masks only drive packing and stay zero in the file, with
        // mask_count 0: 5-5-5 at 16 bits and 8-8-8 otherwise.
        masks = {0x7c00, 0x03e0, 0x001f, 0};
    } else {
        masks = {0xff0000, 0xff00, 0xff, 0};
    }

    // Palette entries are blue, green, red, with a zero fourth byte except under the 12-byte
    // header.
    const std::size_t entry_size = encoding.info_size == 12 ? 3 : 4;
    for (const Rgba& colour : encoding.palette) {
        file.palette.insert(file.palette.end(), {colour.blue, colour.green, colour.red});
        if (entry_size == 4) file.palette.push_back(0);
    }
    // For example 5 entries at 4 bits give colours_used 5, while a full 16 leaves it 0.
    if (encoding.depth <= 8 && encoding.palette.size() < (std::size_t{1} << encoding.depth)) {
        file.colours_used = static_cast<std::uint32_t>(encoding.palette.size());
    }
    const auto index_of = [&encoding](const Rgba& pixel) {
        // Only RLE can pass over a pixel, so only there does alpha 0 become transparent. Otherwise
        // the first palette entry with the same red, green and blue wins, and alpha is ignored.
        if (pixel.alpha == 0 && (encoding.compression == 1 || encoding.compression == 2)) return transparent_index;
        for (std::size_t i = 0; i < encoding.palette.size(); ++i) {
            const Rgba& colour = encoding.palette[i];
            if (colour.red == pixel.red && colour.green == pixel.green && colour.blue == pixel.blue) {
                return static_cast<int>(i);
            }
        }
        throw std::runtime_error("a pixel's colour is not in the palette");
    };

    const std::uint32_t width = picture.width;
    const std::uint32_t height = picture.height;
    // Stored row s holds picture row height - 1 - s, or s when top-down.
    const auto pixel_at = [&](std::uint32_t x, std::uint32_t stored) -> const Rgba& {
        // For example with height 4 and bottom-up rows, stored row 0 is picture row 3.
        const std::uint32_t y = encoding.top_down ? stored : height - 1 - stored;
        return picture.pixels[std::size_t{y} * width + x];
    };
    if (encoding.compression == 1 || encoding.compression == 2) {
        for (std::uint32_t stored = 0; stored < height; ++stored) {
            std::vector<int> row;
            for (std::uint32_t x = 0; x < width; ++x) row.push_back(index_of(pixel_at(x, stored)));
            bool rest_transparent = true;
            // From this row to the end, all-transparent rows stop the writing, and the end of
            // bitmap passes over them.
            for (std::uint32_t later = stored; later < height && rest_transparent; ++later) {
                for (std::uint32_t x = 0; x < width; ++x)
                    rest_transparent = rest_transparent && pixel_at(x, later).alpha == 0;
            }
            if (rest_transparent) break;
            rle_row(row, encoding.compression == 2, file.pixels);
        }
        // The last end of line becomes the end of bitmap.
        if (file.pixels.size() >= 2 && file.pixels.back() == 0 && file.pixels[file.pixels.size() - 2] == 0) {
            file.pixels.back() = 1;
        } else {
            file.pixels.insert(file.pixels.end(), {0, 1});
        }
    } else {
        // Row bits are rounded up to 32-bit words, for example 5 pixels at 4 bits take (20 + 31) /
        // 32 * 4 = 4 bytes.
        const std::size_t stride = (std::size_t{width} * encoding.depth + 31) / 32 * 4;
        file.pixels.assign(stride * height, 0);
        // The pattern keeps only bits outside the four masks, for example 5-5-5 at 16 bits leaves
        // 0xa5a5 & 0x8000 = 0x8000.
        const std::uint32_t unused = 0xa5a5a5a5u & ~(masks[0] | masks[1] | masks[2] | masks[3]);
        for (std::uint32_t stored = 0; stored < height; ++stored) {
            std::uint8_t* row = file.pixels.data() + stored * stride;
            for (std::uint32_t x = 0; x < width; ++x) {
                const Rgba& pixel = pixel_at(x, stored);
                if (encoding.depth <= 8) {
                    const std::size_t bit = std::size_t{x} * encoding.depth;
                    // The first pixel takes the high bits, for example at 4 bits x = 0 shifts by 4
                    // and x = 1 by 0.
                    const int shift = 8 - encoding.depth - static_cast<int>(bit % 8);
                    row[bit / 8] = static_cast<std::uint8_t>(row[bit / 8] | index_of(pixel) << shift);
                    continue;
                }
                std::uint32_t value = pack_channel(pixel.red, masks[0]) | pack_channel(pixel.green, masks[1]) |
                                      pack_channel(pixel.blue, masks[2]) | pack_channel(pixel.alpha, masks[3]);
                const std::size_t size = encoding.depth / 8u;
                // The pattern is cut to the pixel's own bytes, and the 4-byte case avoids a 32-bit
                // shift. Bytes are then written least significant first.
                if (size < 4)
                    value |= unused & ((std::uint32_t{1} << (8 * size)) - 1);
                else
                    value |= unused;
                for (std::size_t i = 0; i < size; ++i)
                    row[std::size_t{x} * size + i] = static_cast<std::uint8_t>(value >> (8 * i));
            }
        }
    }
    // total_size is computed after the pixels and palette are final, because data_offset() adds
    // the palette's size.
    file.image_size = static_cast<std::uint32_t>(file.pixels.size());
    file.total_size = file.data_offset() + file.image_size;
    return file;
}

PngPicture decode_png(std::string_view bytes) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    PngPicture picture;
    // A picture is only filled once both steps succeed, so a failure at either step returns 0 x 0.
    if (png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()) == 0) return picture;
    image.format = PNG_FORMAT_RGB;
    // PNG_IMAGE_SIZE, with a row stride of 0 below, gives tightly packed 8-bit rows of three bytes
    // per pixel.
    Bytes rgb(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr) == 0) return picture;
    picture.width = image.width;
    picture.height = image.height;
    picture.rgb = std::move(rgb);
    return picture;
}

std::string bdf_font(const std::vector<BdfGlyph>& glyphs, std::int32_t ascent, std::int32_t descent,
                     const BdfProperties& properties) {
    // The point size at 72 dots an inch is the pixel size.
    const std::string pixels = std::to_string(properties.pixel_size.value_or(ascent + descent));
    // The point-size field is the pixel size followed by 0, which is tenths of a point: 12 pixels
    // gives "12-120". The bounding box is fixed whatever the glyphs are, and 5 matches the
    // properties written.
    std::string text = "STARTFONT 2.1\nFONT -basconst-test-medium-r-normal--" + pixels + "-" + pixels +
                       "0-72-72-c-60-" + properties.registry + "-" + properties.encoding + "\nSIZE " + pixels +
                       " 72 72\nFONTBOUNDINGBOX 16 16 -4 -4\nSTARTPROPERTIES 5\nFONT_ASCENT " + std::to_string(ascent) +
                       "\nFONT_DESCENT " + std::to_string(descent) + "\nPIXEL_SIZE " + pixels +
                       "\nCHARSET_REGISTRY \"" + properties.registry + "\"\nCHARSET_ENCODING \"" + properties.encoding +
                       "\"\nENDPROPERTIES\nCHARS " + std::to_string(glyphs.size()) + "\n";
    for (const BdfGlyph& glyph : glyphs) {
        text += "STARTCHAR U" + std::to_string(glyph.code) + "\nENCODING " + std::to_string(glyph.code) +
                "\nSWIDTH 500 0\nDWIDTH " + std::to_string(glyph.advance) + " 0\nBBX " + std::to_string(glyph.width()) +
                " " + std::to_string(glyph.height()) + " " + std::to_string(glyph.x_offset) + " " +
                std::to_string(glyph.y_offset) + "\nBITMAP\n";
        for (const std::string& row : glyph.rows) {
            // Each row as hexadecimal bytes, the first pixel in the top bit.
            std::vector<std::uint8_t> bytes((row.size() + 7) / 8, 0);
            for (std::size_t x = 0; x < row.size(); ++x) {
                if (row[x] == '#') bytes[x / 8] = static_cast<std::uint8_t>(bytes[x / 8] | 0x80 >> (x % 8));
            }
            static const char digits[] = "0123456789ABCDEF";
            for (const std::uint8_t byte : bytes) {
                text += digits[byte >> 4];
                text += digits[byte & 15];
            }
            text += "\n";
        }
        text += "ENDCHAR\n";
    }
    return text + "ENDFONT\n";
}

std::vector<BdfGlyph> random_bdf_glyphs(std::uint32_t seed) {
    const auto next = [&seed](std::uint32_t range) {
        // A fixed linear congruential step, so the same seed always gives the same glyphs. Any
        // change to the order of calls shifts every later glyph.
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % range;
    };
    std::vector<BdfGlyph> glyphs;
    for (std::uint32_t code = 32; code <= 126; ++code) {
        BdfGlyph glyph;
        glyph.code = code;
        glyph.advance = next(10);
        glyph.x_offset = static_cast<std::int32_t>(next(5)) - 2;
        glyph.y_offset = static_cast<std::int32_t>(next(7)) - 3;
        // The blank takes no draws for its size, so its rows stay empty.
        const std::uint32_t width = code == 32 ? 0 : 1 + next(7);
        const std::uint32_t height = code == 32 ? 0 : 1 + next(9);
        for (std::uint32_t y = 0; y < height; ++y) {
            std::string row;
            for (std::uint32_t x = 0; x < width; ++x) row += next(2) == 0 ? '#' : '.';
            glyph.rows.push_back(row);
        }
        glyphs.push_back(glyph);
    }
    return glyphs;
}

Bytes encode_png(const PngContent& content) {
    Bytes file;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports errors by longjmp to this point, which frees both structs and throws.
    if (setjmp(png_jmpbuf(png)) != 0) {
        png_destroy_write_struct(&png, &info);
        throw std::runtime_error("libpng cannot write the test's PNG");
    }
    png_set_write_fn(
        png, &file,
        [](png_structp p, png_bytep data, png_size_t length) {
            // Each chunk libpng writes is appended to `file`, through the pointer passed just
            // above.
            auto* out = static_cast<Bytes*>(png_get_io_ptr(p));
            out->insert(out->end(), data, data + length);
        },
        nullptr);
    png_set_IHDR(png, info, content.width, content.height, content.bit_depth, content.colour_type,
                 content.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> palette;
    for (const auto& entry : content.palette) palette.push_back({entry[0], entry[1], entry[2]});
    // PLTE is only written when a palette is given.
    if (!palette.empty()) png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
    std::vector<png_byte> palette_alpha(content.palette_alpha.begin(), content.palette_alpha.end());
    png_color_16 transparent{};
    // Palette alpha takes precedence over a transparent colour. A single value is a grey level,
    // otherwise the first three values are red, green and blue.
    if (!palette_alpha.empty()) {
        png_set_tRNS(png, info, palette_alpha.data(), static_cast<int>(palette_alpha.size()), nullptr);
    } else if (!content.transparent.empty()) {
        if (content.transparent.size() == 1) {
            transparent.gray = content.transparent[0];
        } else {
            transparent.red = content.transparent[0];
            transparent.green = content.transparent[1];
            transparent.blue = content.transparent[2];
        }
        png_set_tRNS(png, info, nullptr, 0, &transparent);
    }
    // 100000 is gamma 1.0 in libpng's fixed-point units of 1/100000.
    if (content.gamma_chunk) png_set_gAMA_fixed(png, info, 100000);
    png_write_info(png, info);
    // Samples below 8 bits one to a byte, packed by libpng; 16-bit ones high
    // byte first.
    if (content.bit_depth < 8) png_set_packing(png);
    // Channels per colour type: grey and palette 1, grey with alpha 2, RGB 3, anything else 4.
    const std::size_t channels = content.colour_type == 0 || content.colour_type == 3 ? 1
                                 : content.colour_type == 4                           ? 2
                                 : content.colour_type == 2                           ? 3
                                                                                      : 4;
    const std::size_t sample_bytes = content.bit_depth == 16 ? 2 : 1;
    std::vector<png_byte> image(std::size_t{content.width} * content.height * channels * sample_bytes);
    // Missing samples stay 0, and samples past the image's size are ignored. 16-bit samples are
    // written high byte first.
    for (std::size_t i = 0; i < content.samples.size() && i * sample_bytes < image.size(); ++i) {
        if (sample_bytes == 2) {
            image[2 * i] = static_cast<png_byte>(content.samples[i] >> 8);
            image[2 * i + 1] = static_cast<png_byte>(content.samples[i]);
        } else {
            image[i] = static_cast<png_byte>(content.samples[i]);
        }
    }
    std::vector<png_bytep> rows(content.height);
    for (std::uint32_t y = 0; y < content.height; ++y) {
        // Rows stay one sample per byte (or two at 16 bits), which png_set_packing expects.
        rows[y] = image.data() + std::size_t{y} * content.width * channels * sample_bytes;
    }
    png_write_image(png, rows.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return file;
}

}  // namespace test
