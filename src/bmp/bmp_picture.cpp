// Decoding any common BMP variant to rows of pixels (see bmp_picture.h): the
// headers, masks and palette are read a region at a time through the byte
// source and checked before any of their numbers sizes a buffer; then the
// pixel data are taken whole and checked (RLE codes walked to their end), and
// only then decoded, a row at a time from the top.
#include "bmp/bmp_picture.h"

#include <algorithm>
#include <array>
#include <bit>
#include <new>
#include <stdexcept>
#include <utility>
#include <vector>

#include "bmp/bmp_format.h"
#include "io/little_endian.h"

namespace {

constexpr std::uint32_t file_header_bytes = bmp_header_bytes - bmp_info_header_bytes;
constexpr std::uint32_t core_header_bytes = 12;
constexpr std::uint32_t os2_header_bytes = 64;
// Where the masks lie when they are present, inside the header or after it.
constexpr std::uint32_t masks_offset = bmp_header_bytes;

constexpr std::uint32_t compression_none = 0;
constexpr std::uint32_t compression_rle8 = 1;
constexpr std::uint32_t compression_rle4 = 2;
constexpr std::uint32_t compression_bit_fields = 3;
constexpr std::uint32_t compression_jpeg = 4;
constexpr std::uint32_t compression_png = 5;
constexpr std::uint32_t compression_alpha_bit_fields = 6;

constexpr std::array<std::uint32_t, 7> info_sizes = {12, 40, 52, 56, 64, 108, 124};
constexpr std::array<const char*, 4> channel_names = {"red", "green", "blue", "alpha"};

// The header fields the reader uses, as the file holds them.
struct PictureHeader {
    std::uint32_t pixel_offset = 0;
    std::uint32_t info_size = 0;
    std::uint32_t width = 0;   // signed in the longer headers: a negative width is refused
    std::uint32_t height = 0;  // signed in the longer headers: negative means top-down
    std::uint16_t depth = 0;
    std::uint32_t compression = 0;
    std::uint32_t colours_used = 0;
};

// One channel of 16, 24 and 32-bit pixels: where its bits lie, and the 8-bit
// value of each of their values.
struct Channel {
    std::uint32_t mask = 0;
    std::uint32_t shift = 0;
    std::uint32_t bits = 0;
    std::uint8_t absent = 0;  // the value when the mask is 0
    // For channels of up to 16 bits, the 8-bit value of each channel value,
    // worked out once rather than divided out for every pixel.
    std::vector<std::uint8_t> levels;
};

// How the pixel data are laid out and turned into colours, once the headers
// have passed their checks.
struct PictureLayout {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool top_down = false;
    std::uint16_t depth = 0;
    std::uint32_t compression = 0;
    bool alpha_read = false;
    std::array<Channel, 4> channels;  // red, green, blue, alpha
    // Red, green, blue, alpha of every index a pixel can hold; entries past
    // the file's palette stay opaque black.
    std::array<std::uint8_t, 256 * 4> palette{};
};

BmpStatus refuse(std::string& reason, BmpStatus status, std::string text) {
    reason = std::move(text);
    return status;
}

// Why a region (`what`: "its palette of 16 colours") did not arrive whole.
BmpStatus region_refusal(ReadResult result, std::string& reason, const std::string& what) {
    const BmpStatus status = bmp_region_status(result);
    switch (result) {
        case ReadResult::Complete:
            break;
        case ReadResult::Short:
            reason = "the file ends inside " + what;
            break;
        case ReadResult::Failed:
            reason = "the file could not be read (" + what + ")";
            break;
        case ReadResult::NoMemory:
            reason = "no memory for " + what;
            break;
    }
    return status;
}

std::string hex(std::uint32_t value) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string text = "0x";
    for (int shift = 28; shift >= 0; shift -= 4) text += digits[(value >> shift) & 0xfu];
    return text;
}

std::string number(std::uint32_t value) {
    return std::to_string(value);
}

std::uint32_t field(std::span<const std::uint8_t> head, std::uint32_t offset, std::uint32_t size) {
    return read_le(head.subspan(offset, size));
}

// The file header and the information header, appended to `head`: 14 +
// info_size bytes. The checks up to the header's size.
BmpStatus read_headers(ByteSource& source, ByteBuffer& head, PictureHeader& header, std::string& reason) {
    if (const ReadResult got = read_bytes(source, head, file_header_bytes); got != ReadResult::Complete) {
        return region_refusal(got, reason, "its 14-byte file header");
    }
    if (field(head, 0, 2) != bmp_signature) {
        return refuse(reason, BmpStatus::MalformedFile, "not a BMP file: it does not begin with \"BM\"");
    }
    if (const ReadResult got = read_bytes(source, head, 4); got != ReadResult::Complete) {
        return region_refusal(got, reason, "the size of its information header");
    }
    header.pixel_offset = field(head, 10, 4);
    header.info_size = field(head, 14, 4);
    if (std::find(info_sizes.begin(), info_sizes.end(), header.info_size) == info_sizes.end()) {
        return refuse(reason, BmpStatus::UnsupportedFormat,
                      "header of " + number(header.info_size) + " bytes is not one of 12, 40, 52, 56, 64, 108, 124");
    }
    if (const ReadResult got = read_bytes(source, head, header.info_size - 4); got != ReadResult::Complete) {
        return region_refusal(got, reason, "its " + number(header.info_size) + "-byte information header");
    }
    if (header.info_size == core_header_bytes) {
        // OS/2's core header: unsigned 16-bit sides, no compression field.
        header.width = field(head, 18, 2);
        header.height = field(head, 20, 2);
        header.depth = static_cast<std::uint16_t>(field(head, 24, 2));
        return BmpStatus::Success;
    }
    // The longer headers all begin as the 40-byte one the module's layout
    // table describes; so does OS/2's 64-byte header, whose further fields
    // (units, halftoning, encoding) do not matter here.
    BmpImage fields;
    bmp_decode_header(std::span<const std::uint8_t>(head).first<bmp_header_bytes>(), fields);
    header.width = fields.width;
    header.height = fields.height;
    header.depth = fields.depth;
    header.compression = fields.compression;
    header.colours_used = fields.colours_used;
    return BmpStatus::Success;
}

bool is_rle(std::uint32_t compression) {
    return compression == compression_rle8 || compression == compression_rle4;
}

bool is_bit_fields(std::uint32_t compression) {
    return compression == compression_bit_fields || compression == compression_alpha_bit_fields;
}

const char* compression_name(std::uint32_t compression) {
    return compression == compression_rle8 ? "RLE8" : compression == compression_rle4 ? "RLE4" : "bit-field";
}

// Compression, depth and the picture's size, in the order the contract gives.
BmpStatus check_variant(const PictureHeader& header, PictureLayout& layout, std::string& reason) {
    const std::uint32_t compression = header.compression;
    if (header.info_size == os2_header_bytes && compression > compression_rle4) {
        // OS/2 numbers its compressions apart from Windows past RLE4.
        return refuse(reason, BmpStatus::UnsupportedFormat,
                      "compression " + number(compression) +
                          " of an OS/2 header (3: Huffman, 4: RLE24) is not one of 0 (none), 1 (RLE8), 2 (RLE4)");
    }
    if (compression == compression_jpeg || compression == compression_png) {
        return refuse(reason, BmpStatus::UnsupportedFormat,
                      std::string("compression ") + number(compression) +
                          (compression == compression_jpeg ? " (JPEG data)" : " (PNG data)") + " is not read");
    }
    if (compression > compression_alpha_bit_fields) {
        return refuse(
            reason, BmpStatus::UnsupportedFormat,
            "compression " + number(compression) + " is not one of 0 (none), 1 (RLE8), 2 (RLE4), 3 and 6 (bit fields)");
    }
    const std::uint16_t depth = header.depth;
    if (depth != 1 && depth != 4 && depth != 8 && depth != 16 && depth != 24 && depth != 32) {
        return refuse(reason, BmpStatus::UnsupportedFormat,
                      "depth of " + number(depth) + " bits is not one of 1, 4, 8, 16, 24, 32");
    }
    const bool depth_fits = compression == compression_none || (compression == compression_rle8 && depth == 8) ||
                            (compression == compression_rle4 && depth == 4) ||
                            (is_bit_fields(compression) && (depth == 16 || depth == 32));
    if (!depth_fits) {
        return refuse(reason, BmpStatus::MalformedFile,
                      std::string(compression_name(compression)) + " compression does not take " + number(depth) +
                          " bits per pixel");
    }

    // The longer headers store the sides as signed 32-bit numbers.
    const auto width = static_cast<std::int32_t>(header.width);
    const auto height = static_cast<std::int32_t>(header.height);
    if (width <= 0) {
        return refuse(reason, BmpStatus::MalformedFile, "width of " + std::to_string(width));
    }
    if (height == 0 || height == INT32_MIN) {
        return refuse(reason, BmpStatus::MalformedFile, "height of " + std::to_string(height));
    }
    layout.top_down = height < 0;
    if (layout.top_down && is_rle(compression)) {
        return refuse(
            reason, BmpStatus::MalformedFile,
            std::string("top-down rows (a negative height) with ") + compression_name(compression) + " compression");
    }
    layout.width = static_cast<std::uint32_t>(width);
    layout.height = layout.top_down ? 0u - header.height : header.height;
    if (layout.width > picture_max_side || layout.height > picture_max_side) {
        const bool wide = layout.width > picture_max_side;
        return refuse(reason, BmpStatus::UnsupportedFormat,
                      std::string(wide ? "width" : "height") + " of " + number(wide ? layout.width : layout.height) +
                          " pixels is more than 65535");
    }
    layout.depth = depth;
    layout.compression = compression;
    return BmpStatus::Success;
}

Channel make_channel(std::uint32_t mask, std::uint8_t absent) {
    Channel channel;
    channel.mask = mask;
    channel.absent = absent;
    if (mask == 0) return channel;
    channel.shift = static_cast<std::uint32_t>(std::countr_zero(mask));
    channel.bits = static_cast<std::uint32_t>(std::popcount(mask));
    if (channel.bits <= 16) {
        const std::uint32_t top = (1u << channel.bits) - 1;
        channel.levels.resize(std::size_t{top} + 1);
        for (std::uint32_t value = 0; value <= top; ++value) {
            channel.levels[value] = static_cast<std::uint8_t>((value * 255u + top / 2) / top);
        }
    }
    return channel;
}

std::uint8_t channel_value(const Channel& channel, std::uint32_t pixel) {
    if (channel.bits == 0) return channel.absent;
    const std::uint32_t value = (pixel & channel.mask) >> channel.shift;
    if (!channel.levels.empty()) return channel.levels[value];
    const std::uint64_t top = (std::uint64_t{1} << channel.bits) - 1;
    return static_cast<std::uint8_t>((std::uint64_t{value} * 255u + top / 2) / top);
}

// The masks of 16, 24 and 32-bit pixels: read after the header where they do
// not fit in it (appended to `head`) for bit fields, the fixed ones
// otherwise; then checked.
BmpStatus read_masks(ByteSource& source, ByteBuffer& head, const PictureHeader& header, PictureLayout& layout,
                     std::string& reason) {
    std::array<std::uint32_t, 4> masks{};
    if (layout.depth == 16) masks = {0x7c00u, 0x03e0u, 0x001fu, 0};
    if (layout.depth >= 24) masks = {0xff0000u, 0xff00u, 0xffu, 0};
    if (is_bit_fields(layout.compression)) {
        const bool with_alpha = layout.compression == compression_alpha_bit_fields || header.info_size >= 56;
        const std::uint32_t count = with_alpha ? 4 : 3;
        const std::uint32_t end = masks_offset + 4 * count;
        const std::uint32_t header_end = file_header_bytes + header.info_size;
        if (end > header_end) {
            if (const ReadResult got = read_bytes(source, head, end - header_end); got != ReadResult::Complete) {
                return region_refusal(got, reason, "its bit-field masks");
            }
        }
        for (std::uint32_t i = 0; i < count; ++i) masks[i] = field(head, masks_offset + 4 * i, 4);
        layout.alpha_read = masks[3] != 0;
    }
    for (std::size_t i = 0; i < masks.size(); ++i) {
        const std::uint32_t mask = masks[i];
        const std::string name = std::string(channel_names[i]) + " mask " + hex(mask);
        if (layout.depth == 16 && mask > 0xffffu) {
            return refuse(reason, BmpStatus::MalformedFile, name + " has bits outside the 16-bit pixel");
        }
        // A run of set bits, shifted down, is one less than a power of two.
        const std::uint32_t run = mask == 0 ? 0 : mask >> std::countr_zero(mask);
        if ((run & (run + 1)) != 0) {
            return refuse(reason, BmpStatus::MalformedFile, name + " is not one run of bits");
        }
        for (std::size_t j = 0; j < i; ++j) {
            if ((masks[j] & mask) != 0) {
                return refuse(reason, BmpStatus::MalformedFile,
                              std::string(channel_names[j]) + " and " + channel_names[i] + " masks share bits");
            }
        }
    }
    for (std::size_t i = 0; i < masks.size(); ++i) {
        layout.channels[i] = make_channel(masks[i], i == 3 ? 255 : 0);
    }
    return BmpStatus::Success;
}

// The palette of 1, 4 and 8-bit pictures into layout.palette; `palette_bytes`
// is how many bytes of the file it took.
BmpStatus read_palette(ByteSource& source, const PictureHeader& header, PictureLayout& layout,
                       std::uint32_t& palette_bytes, std::string& reason) {
    for (std::size_t entry = 0; entry < 256; ++entry) layout.palette[4 * entry + 3] = 255;
    palette_bytes = 0;
    if (layout.depth > 8) return BmpStatus::Success;
    const bool core = header.info_size == core_header_bytes;
    std::uint32_t entries = 1u << layout.depth;
    const std::uint32_t palette_start = file_header_bytes + header.info_size;
    if (core && header.pixel_offset >= palette_start) {
        // The core header has no count: writers leave out entries past the
        // last one used, and the pixels start where the palette ends.
        entries = std::min(entries, (header.pixel_offset - palette_start) / 3);
    }
    if (!core && header.colours_used != 0) {
        if (header.colours_used > 256) {
            return refuse(reason, BmpStatus::MalformedFile,
                          "palette of " + number(header.colours_used) + " colours is more than 256");
        }
        entries = header.colours_used;
    }
    const std::uint32_t entry_bytes = core ? 3 : 4;
    ByteBuffer palette;
    if (const ReadResult got = read_bytes(source, palette, std::uint64_t{entries} * entry_bytes);
        got != ReadResult::Complete) {
        return region_refusal(got, reason, "its palette of " + number(entries) + " colours");
    }
    for (std::size_t entry = 0; entry < entries; ++entry) {
        const std::size_t at = entry * entry_bytes;
        layout.palette[4 * entry] = palette[at + 2];
        layout.palette[4 * entry + 1] = palette[at + 1];
        layout.palette[4 * entry + 2] = palette[at];
    }
    palette_bytes = entries * entry_bytes;
    return BmpStatus::Success;
}

// The stored row that holds picture row `row` (0 the top); the same mapping
// gives the picture row of a stored row.
std::uint32_t stored_row(const PictureLayout& layout, std::uint32_t row) {
    return layout.top_down ? row : layout.height - 1 - row;
}

void put_index(std::span<std::uint8_t> out, std::uint32_t x, const PictureLayout& layout, std::uint32_t index) {
    std::copy_n(&layout.palette[4 * std::size_t{index}], 4, &out[4 * std::size_t{x}]);
}

// Whether the pixels are blue, green, red bytes (and a fourth byte, ignored),
// the common case, taken without masks and handed over as BGR rows.
bool stored_as_bgr(const PictureLayout& layout) {
    return layout.compression == compression_none && layout.depth >= 24;
}

PixelLayout row_layout(const PictureLayout& layout) {
    return stored_as_bgr(layout) ? PixelLayout::Bgr : PixelLayout::Rgba;
}

// One uncompressed stored row into `out`, in the row_layout of `layout`.
void decode_row(std::span<const std::uint8_t> row, const PictureLayout& layout, std::span<std::uint8_t> out) {
    const std::uint32_t depth = layout.depth;
    if (depth <= 8) {
        // Pixels fill a byte from its most significant bits.
        const std::uint32_t index_mask = (1u << depth) - 1;
        for (std::uint32_t x = 0; x < layout.width; ++x) {
            const std::uint64_t bit = std::uint64_t{x} * depth;
            const auto shift = static_cast<std::uint32_t>(8 - depth - bit % 8);
            put_index(out, x, layout, (row[static_cast<std::size_t>(bit / 8)] >> shift) & index_mask);
        }
        return;
    }
    const std::size_t pixel_bytes = depth / 8u;
    if (stored_as_bgr(layout)) {
        // Blue, green, red bytes and a fourth, ignored: the three kept as
        // they lie (a 24-bit row needs no decoding at all).
        const std::uint8_t* pixel = row.data();
        for (std::size_t at = 0; at < 3 * std::size_t{layout.width}; at += 3, pixel += pixel_bytes) {
            out[at] = pixel[0];
            out[at + 1] = pixel[1];
            out[at + 2] = pixel[2];
        }
        return;
    }
    for (std::uint32_t x = 0; x < layout.width; ++x) {
        const std::uint32_t pixel = read_le(row.subspan(x * pixel_bytes, pixel_bytes));
        for (std::size_t channel = 0; channel < 4; ++channel) {
            out[4 * std::size_t{x} + channel] = channel_value(layout.channels[channel], pixel);
        }
    }
}

// A writer that declares an alpha channel and leaves it 0 in every pixel
// means an opaque picture: the alpha channel is then dropped. Returns whether
// any pixel is not fully opaque.
bool settle_alpha(std::span<const std::uint8_t> rows, std::uint64_t stride, PictureLayout& layout) {
    if (!layout.alpha_read) return false;
    const std::size_t pixel_bytes = layout.depth / 8u;
    bool any_alpha = false;
    bool all_clear = true;
    for (std::uint32_t stored = 0; stored < layout.height; ++stored) {
        const std::span<const std::uint8_t> row = rows.subspan(static_cast<std::size_t>(stride * stored));
        for (std::uint32_t x = 0; x < layout.width; ++x) {
            const std::uint8_t alpha =
                channel_value(layout.channels[3], read_le(row.subspan(x * pixel_bytes, pixel_bytes)));
            any_alpha = any_alpha || alpha != 255;
            all_clear = all_clear && alpha == 0;
        }
    }
    if (!all_clear) return any_alpha;
    layout.channels[3] = make_channel(0, 255);
    return false;
}

// A place in RLE data: the next code, and the pixel it paints.
struct RleCursor {
    std::size_t at = 0;
    std::uint32_t x = 0;
    std::uint32_t y = 0;  // the stored row, from the bottom
};

// Walks RLE8 or RLE4 codes from `cursor` to the end of the bitmap, checking
// each. Every run of pixels goes to paint(x, count, index_of), index_of(i)
// being the palette index of its i-th pixel; every move to another row (or,
// after the last row, an end of line) to enter(cursor), which stops the walk
// by returning false. Pixels the codes pass over are left alone.
template <typename Paint, typename Enter>
BmpStatus walk_rle(std::span<const std::uint8_t> data, const PictureLayout& layout, RleCursor cursor, Paint&& paint,
                   Enter&& enter, std::string& reason) {
    const bool rle8 = layout.compression == compression_rle8;
    const std::string kind = rle8 ? "RLE8 " : "RLE4 ";
    const std::uint32_t width = layout.width;
    const std::uint32_t height = layout.height;
    std::size_t& at = cursor.at;
    std::uint32_t& x = cursor.x;
    std::uint32_t& y = cursor.y;
    // Where `count` pixels from (x, y) would leave the picture; "" if they fit.
    const auto overrun = [&](std::uint32_t count) -> std::string {
        if (y >= height) return " after the last row";
        if (count > width - x) {
            return " at column " + number(x) + " passes the end of row " + number(y) + " (width " + number(width) + ")";
        }
        return "";
    };
    for (;;) {
        if (data.size() - at < 2) {
            // Writers that leave out the end-of-bitmap code after the last
            // row's end of line lose nothing.
            if (y >= height) return BmpStatus::Success;
            return refuse(reason, BmpStatus::MalformedFile,
                          kind + "data end in row " + number(y) + " before the end-of-bitmap code");
        }
        const std::uint32_t count = data[at];
        const std::uint32_t value = data[at + 1];
        at += 2;
        if (count > 0) {
            if (const std::string where = overrun(count); !where.empty()) {
                return refuse(reason, BmpStatus::MalformedFile, kind + "run of " + number(count) + " pixels" + where);
            }
            paint(x, count, [&](std::uint32_t i) { return rle8 ? value : (i % 2 == 0 ? value >> 4 : value & 0xfu); });
            x += count;
            continue;
        }
        if (value == 0) {  // end of line
            x = 0;
            if (y < height) ++y;
            if (!enter(cursor)) return BmpStatus::Success;
            continue;
        }
        if (value == 1) return BmpStatus::Success;  // end of bitmap
        if (value == 2) {                           // delta
            if (data.size() - at < 2) {
                return refuse(reason, BmpStatus::MalformedFile, kind + "data end inside a delta");
            }
            const std::uint32_t right = data[at];
            const std::uint32_t up = data[at + 1];
            at += 2;
            if (right > width - x || up > height - y) {
                return refuse(reason, BmpStatus::MalformedFile,
                              kind + "delta of " + number(right) + ", " + number(up) + " from column " + number(x) +
                                  " of row " + number(y) + " leaves the picture");
            }
            x += right;
            y += up;
            if (up != 0 && !enter(cursor)) return BmpStatus::Success;
            continue;
        }
        // An absolute run of `value` indices, padded to a whole number of
        // byte pairs.
        const std::size_t bytes = rle8 ? value : (value + 1) / 2;
        const std::size_t padded = bytes + bytes % 2;
        if (const std::string where = overrun(value); !where.empty()) {
            return refuse(reason, BmpStatus::MalformedFile,
                          kind + "absolute run of " + number(value) + " pixels" + where);
        }
        if (data.size() - at < padded) {
            return refuse(reason, BmpStatus::MalformedFile,
                          kind + "data end inside an absolute run of " + number(value) + " pixels");
        }
        const std::span<const std::uint8_t> indices = data.subspan(at, bytes);
        paint(x, value, [&](std::uint32_t i) {
            const std::uint32_t byte = indices[rle8 ? i : i / 2];
            return rle8 ? byte : (i % 2 == 0 ? byte >> 4 : byte & 0xfu);
        });
        x += value;
        at += padded;
    }
}

// Where a stored row's RLE codes begin: the offset of its first code and the
// column it paints from. A row that no code begins (passed over by a delta,
// or after the end of the bitmap) is all transparent.
constexpr std::size_t no_codes = SIZE_MAX;
struct RleRowStart {
    std::size_t at = no_codes;
    std::uint32_t x = 0;
};

// Checks the RLE data to their end, noting where each stored row's codes
// begin, and counts the pixels they paint.
BmpStatus index_rle(std::span<const std::uint8_t> data, const PictureLayout& layout, std::vector<RleRowStart>& rows,
                    std::uint64_t& painted, std::string& reason) {
    rows.assign(layout.height, RleRowStart{});
    rows[0] = RleRowStart{0, 0};
    painted = 0;
    return walk_rle(
        data, layout, RleCursor{}, [&painted](std::uint32_t, std::uint32_t count, auto) { painted += count; },
        [&rows, &layout](const RleCursor& cursor) {
            if (cursor.y < layout.height) rows[cursor.y] = RleRowStart{cursor.at, cursor.x};
            return true;
        },
        reason);
}

// Stored row `stored` of checked RLE data into `out`, 4 bytes a pixel, from
// where its codes begin to where they leave it.
void paint_rle_row(std::span<const std::uint8_t> data, const PictureLayout& layout, const RleRowStart& start,
                   std::uint32_t stored, std::span<std::uint8_t> out) {
    std::fill(out.begin(), out.end(), std::uint8_t{0});
    if (start.at == no_codes) return;
    std::string unused;  // the data have passed every check
    walk_rle(
        data, layout, RleCursor{start.at, start.x, stored},
        [&](std::uint32_t x, std::uint32_t count, auto index_of) {
            for (std::uint32_t i = 0; i < count; ++i) put_index(out, x + i, layout, index_of(i));
        },
        [](const RleCursor&) { return false; }, unused);
}

// The next `count` bytes of `source`: a memory source's own bytes, or read
// from a file into `storage`. As with read_bytes, nothing is allocated for
// bytes that cannot arrive.
ReadResult take_bytes(ByteSource& source, std::uint64_t count, ByteBuffer& storage,
                      std::span<const std::uint8_t>& bytes) {
    if (source.file != nullptr) {
        const ReadResult got = read_bytes(source, storage, count);
        bytes = storage;
        return got;
    }
    if (source.memory.size() < count) return ReadResult::Short;
    bytes = source.memory.first(static_cast<std::size_t>(count));
    return skip_bytes(source, count);
}

// Everything the source still holds, in the same way.
ReadResult take_rest(ByteSource& source, ByteBuffer& storage, std::span<const std::uint8_t>& bytes) {
    if (source.file == nullptr) return take_bytes(source, source.memory.size(), storage, bytes);
    const ReadResult got = read_all(source, storage);
    bytes = storage;
    return got;
}

// RLE pictures larger than this need data in proportion to their pixels:
// runs of 255 pixels in two bytes give 127.5 pixels a byte, so only skipped
// pixels can reach the ratio.
constexpr std::uint64_t rle_pixels_whatever_the_data = std::uint64_t{1} << 24;
constexpr std::uint64_t rle_pixels_per_data_byte = 256;

// Takes and checks the pixel data, then hands the picture to `sink` a row at
// a time from the top.
BmpStatus read_pixels(ByteSource& source, PictureLayout& layout, const PictureSink& sink, bool& has_alpha,
                      std::string& reason) {
    // Past the table's limit, checked with the header, a sink may bound the
    // picture further (one that turns or resizes it holds it whole).
    const PictureHead head{layout.width, layout.height, row_layout(layout)};
    if (std::string refused = picture_refusal(sink, head); !refused.empty()) {
        return refuse(reason, BmpStatus::UnsupportedFormat, refused);
    }
    ByteBuffer storage;
    std::span<const std::uint8_t> data;
    const bool rle = is_rle(layout.compression);
    std::vector<RleRowStart> rle_rows;
    std::uint64_t stride = 0;
    if (rle) {
        // The data run to their end-of-bitmap code, wherever the file's size
        // fields say they end.
        if (const ReadResult got = take_rest(source, storage, data); got != ReadResult::Complete) {
            return region_refusal(got, reason, "its RLE data");
        }
        const std::uint64_t pixels = std::uint64_t{layout.width} * layout.height;
        if (pixels > rle_pixels_whatever_the_data && pixels / rle_pixels_per_data_byte > data.size()) {
            return refuse(reason, BmpStatus::UnsupportedFormat,
                          std::to_string(data.size()) + " bytes of RLE data for " + number(layout.width) + " x " +
                              number(layout.height) + " pixels: an RLE picture of more than " +
                              std::to_string(rle_pixels_whatever_the_data) +
                              " pixels is read only with at least a byte of data for every " +
                              std::to_string(rle_pixels_per_data_byte) + " pixels");
        }
        std::uint64_t painted = 0;
        if (const BmpStatus status = index_rle(data, layout, rle_rows, painted, reason); status != BmpStatus::Success) {
            return status;
        }
        has_alpha = painted < pixels;
    } else {
        stride = bmp_padded_row_bytes(layout.width, layout.depth);
        const std::uint64_t rows_bytes = stride * layout.height;
        if (const ReadResult got = take_bytes(source, rows_bytes, storage, data); got != ReadResult::Complete) {
            return region_refusal(got, reason, "its pixel rows of " + std::to_string(rows_bytes) + " bytes");
        }
        has_alpha = settle_alpha(data, stride, layout);
    }
    sink.begin(head);
    const std::size_t row_bytes = bytes_per_pixel(head.layout) * layout.width;
    // 24-bit rows are handed over where they lie in the data.
    const bool as_stored = !rle && layout.depth == 24 && head.layout == PixelLayout::Bgr;
    ByteBuffer row(as_stored ? 0 : row_bytes);
    for (std::uint32_t y = 0; y < layout.height; ++y) {
        const std::uint32_t stored = stored_row(layout, y);
        if (as_stored) {
            sink.row(data.subspan(static_cast<std::size_t>(stride * stored), row_bytes));
            continue;
        }
        if (rle) {
            paint_rle_row(data, layout, rle_rows[stored], stored, row);
        } else {
            decode_row(data.subspan(static_cast<std::size_t>(stride * stored)), layout, row);
        }
        sink.row(row);
    }
    return BmpStatus::Success;
}

BmpStatus read_picture(ByteSource& source, const PictureSink& sink, bool& has_alpha, std::string& reason) {
    ByteBuffer head;
    PictureHeader header;
    PictureLayout layout;
    if (const BmpStatus status = read_headers(source, head, header, reason); status != BmpStatus::Success) {
        return status;
    }
    if (const BmpStatus status = check_variant(header, layout, reason); status != BmpStatus::Success) {
        return status;
    }
    if (const BmpStatus status = read_masks(source, head, header, layout, reason); status != BmpStatus::Success) {
        return status;
    }
    std::uint32_t palette_bytes = 0;
    if (const BmpStatus status = read_palette(source, header, layout, palette_bytes, reason);
        status != BmpStatus::Success) {
        return status;
    }
    const std::uint64_t read_so_far = head.size() + std::uint64_t{palette_bytes};
    if (header.pixel_offset < read_so_far) {
        return refuse(reason, BmpStatus::MalformedFile,
                      "pixel data at offset " + number(header.pixel_offset) +
                          " would start inside the header, masks or palette, which end at " +
                          std::to_string(read_so_far));
    }
    if (const ReadResult got = skip_bytes(source, header.pixel_offset - read_so_far); got != ReadResult::Complete) {
        return got == ReadResult::Short
                   ? refuse(reason, BmpStatus::MalformedFile,
                            "pixel offset " + number(header.pixel_offset) + " lies past the end of the file")
                   : region_refusal(got, reason, "the bytes before the pixel data");
    }
    return read_pixels(source, layout, sink, has_alpha, reason);
}

BmpStatus out_of_memory(std::string& reason) noexcept {
    try {
        reason = "out of memory";
    } catch (...) {
        reason.clear();
    }
    return BmpStatus::NoMemory;
}

// Runs `read`, with no memory for anything it allocates (or a sink it feeds)
// as NoMemory, and sets the module's last status to the result.
template <typename Read>
BmpStatus guarded(std::string& reason, Read&& read) {
    BmpStatus status = BmpStatus::NoMemory;
    reason.clear();
    try {
        status = read();
    } catch (const std::bad_alloc&) {
        status = out_of_memory(reason);
    } catch (const std::length_error&) {
        status = out_of_memory(reason);
    }
    bmp_set_status(status);
    return status;
}

}  // namespace

BmpStatus bmp_read_picture_rows(ByteSource& source, const PictureSink& sink, bool& has_alpha, std::string& reason) {
    has_alpha = false;
    const BmpStatus status = guarded(reason, [&] { return read_picture(source, sink, has_alpha, reason); });
    if (status != BmpStatus::Success) has_alpha = false;
    return status;
}

BmpStatus bmp_read_picture(ByteSource& source, BmpPicture& picture, std::string& reason) {
    // The old picture goes first, so that its memory is free for the new one.
    picture = BmpPicture{};
    bool has_alpha = false;
    const BmpStatus status =
        guarded(reason, [&] { return read_picture(source, gather_picture(picture), has_alpha, reason); });
    if (status != BmpStatus::Success) {
        picture = BmpPicture{};
        return status;
    }
    picture.has_alpha = has_alpha;
    return status;
}

BmpStatus bmp_read_picture_from_memory(std::span<const std::uint8_t> bytes, BmpPicture& picture, std::string& reason) {
    ByteSource source = memory_source(bytes);
    return bmp_read_picture(source, picture, reason);
}
