/*
 * Plain whole-buffer models of image work: checking and decoding BMP, packing a font drawn as a
 * grid of cells into fixed-size glyph records, parsing two text forms of such a table, drawing
 * text from one, decoding PNG, turning pictures, dithering to 64 levels a channel and choosing
 * nearest source pixels. Each function reads whole spans or pictures and returns its result by
 * value; bad input gives nullopt, a false flag, or a status left at its default. The first byte of
 * the nine-byte header pack_font builds is the glyph row length in bits that text_line draws with.
 */
#include "models.h"

#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>

namespace model {

namespace {

// A little-endian number of `size` bytes at `at`; the caller has checked the length.
std::uint32_t le(std::span<const std::uint8_t> file, std::size_t at, std::size_t size) {
    std::uint32_t value = 0;
    // Read from the last byte down, so file[at] lands lowest: 36 00 00 00 gives 54.
    for (std::size_t i = size; i-- > 0;) value = value << 8 | file[at + i];
    return value;
}

}  // namespace

// Checks a BMP's file header and 40-byte info header without decoding pixels, storing sides and
// depth before the signature check. Status 5 marks a header outside 8, 24 or 32 bits,
// uncompressed, 40 bytes and bottom-up; 2 a picture with no pixel bytes; 0 an accepted file; other
// refusals leave the default.
BmpReading read_bmp(std::span<const std::uint8_t> file) {
    BmpReading r;
    if (file.size() < 54) return r;
    const std::uint32_t pixel_offset = le(file, 10, 4);
    const std::uint32_t info_size = le(file, 14, 4);
    const std::uint32_t compression = le(file, 30, 4);
    std::uint32_t image_size = le(file, 34, 4);
    r.width = le(file, 18, 4);
    r.height = le(file, 22, 4);
    r.depth = static_cast<std::uint16_t>(le(file, 28, 2));
    if (file[0] != 'B' || file[1] != 'M') return r;
    if ((r.depth != 8 && r.depth != 24 && r.depth != 32) || compression != 0 || info_size != 40) {
        r.status = 5;
        return r;
    }
    if (r.height >= 0x80000000u) {  // rows stored top-down
        r.status = 5;
        return r;
    }
    if (r.width >= 0x80000000u) return r;
    // An 8-bit picture's 1024-byte palette fills bytes 54 to 1077: a pixel offset inside it is
    // refused, and one of 54 or less is moved past it, so offset 0 reads pixels from 1078.
    const std::uint64_t palette_end = 54 + (r.depth == 8 ? 1024 : 0);
    if (r.depth == 8 && pixel_offset > 54 && pixel_offset < palette_end) return r;
    // Rows are padded to four bytes: 3 pixels at 24 bits are 9 bytes, stored in 12.
    r.row_bytes = std::uint64_t{r.width} * (r.depth / 8);
    r.stride = (r.row_bytes + 3) / 4 * 4;
    const std::uint64_t rows = r.stride * r.height;
    // A size of zero stands for the padded rows; it is taken from them, refused when over 32 bits,
    // and is zero again only when a side is zero.
    if (image_size == 0) {
        if (rows > 0xffffffffu) return r;
        image_size = static_cast<std::uint32_t>(rows);
    }
    if (image_size < rows) return r;
    if (file.size() < palette_end) return r;  // the palette is read whole
    if (image_size == 0) {
        r.status = 2;
        return r;
    }
    r.pixel_start = std::max<std::uint64_t>(palette_end, pixel_offset);
    if (file.size() < r.pixel_start + image_size) return r;
    r.image_size = image_size;
    r.status = 0;
    return r;
}

namespace {

// How many set bits `mask` has, and whether they stand side by side.
struct MaskShape {
    std::uint32_t bits = 0;
    bool contiguous = true;
};

// Counts a run each time a set bit follows a clear one: 0x7c00 is one run of 5 bits, 0x0505 two
// runs and not contiguous; zero has no run and counts as contiguous.
MaskShape mask_shape(std::uint32_t mask) {
    MaskShape shape;
    int runs = 0;
    bool previous = false;
    for (int bit = 0; bit < 32; ++bit) {
        const bool set = (mask >> bit & 1u) != 0;
        if (set) ++shape.bits;
        if (set && !previous) ++runs;
        previous = set;
    }
    shape.contiguous = runs <= 1;
    return shape;
}

// The 8-bit value of the channel under `mask` in `pixel`.
std::uint8_t channel_level(std::uint32_t pixel, std::uint32_t mask) {
    // Divides out the lowest set bit and rescales the field to 0..255 with rounding: mask 0x001f
    // and field 16 give (16 x 255 + 15) / 31 = 132. The mask must be nonzero; the decoder gives
    // zero masks a fixed value instead.
    const std::uint32_t bits = mask_shape(mask).bits;
    std::uint64_t lowest = 1;
    while ((mask & lowest) == 0) lowest <<= 1;
    const std::uint64_t value = (pixel & mask) / lowest;
    const std::uint64_t top = (std::uint64_t{1} << bits) - 1;
    return static_cast<std::uint8_t>((value * 255 + top / 2) / top);
}

}  // namespace

// Decodes a whole BMP with a 12-byte core header or a longer one up to 124 bytes into RGBA rows
// from the top: 1-, 4- and 8-bit palettes, plain or RLE, and 16-, 24- and 32-bit pixels under
// default or stored channel masks. Status 5 marks sizes, compressions and depths this reading does
// not take; 0 is success; other refusals leave the default.
BmpPictureReading decode_bmp_picture(std::span<const std::uint8_t> file) {
    BmpPictureReading r;
    const auto holds = [&file](std::uint64_t end) { return file.size() >= end; };
    if (!holds(14) || file[0] != 'B' || file[1] != 'M' || !holds(18)) return r;
    const std::uint32_t info = le(file, 14, 4);
    if (info != 12 && info != 40 && info != 52 && info != 56 && info != 64 && info != 108 && info != 124) {
        r.status = 5;
        return r;
    }
    if (!holds(14 + std::uint64_t{info})) return r;
    const bool core = info == 12;
    // The longer headers hold signed sides, the core header unsigned 16-bit ones.
    const std::int64_t stored_width =
        core ? std::int64_t{le(file, 18, 2)} : std::int64_t{static_cast<std::int32_t>(le(file, 18, 4))};
    const std::int64_t stored_height =
        core ? std::int64_t{le(file, 20, 2)} : std::int64_t{static_cast<std::int32_t>(le(file, 22, 4))};
    const std::uint32_t depth = core ? le(file, 24, 2) : le(file, 28, 2);
    const std::uint32_t compression = core ? 0 : le(file, 30, 4);
    const std::uint32_t colours_used = core ? 0 : le(file, 46, 4);

    // OS/2's 64-byte header: 3 is Huffman coding there, and 4 RLE24.
    if (compression == 4 || compression == 5 || compression > 6 || (info == 64 && compression > 2)) {
        r.status = 5;
        return r;
    }
    if (depth != 1 && depth != 4 && depth != 8 && depth != 16 && depth != 24 && depth != 32) {
        r.status = 5;
        return r;
    }
    const bool rle = compression == 1 || compression == 2;
    const bool fields = compression == 3 || compression == 6;
    if ((compression == 1 && depth != 8) || (compression == 2 && depth != 4) ||
        (fields && depth != 16 && depth != 32)) {
        return r;
    }
    // A height of -2^31 has no positive value in 32 bits; a negative height means rows stored
    // top-down, which RLE files may not use.
    if (stored_width <= 0 || stored_height == 0 || stored_height == -2147483648LL) return r;
    const bool top_down = stored_height < 0;
    if (top_down && rle) return r;
    const std::int64_t height = top_down ? -stored_height : stored_height;
    if (stored_width > 65535 || height > 65535) {
        r.status = 5;
        return r;
    }
    const auto width = static_cast<std::uint32_t>(stored_width);
    r.width = width;
    r.height = static_cast<std::uint32_t>(height);

    // Masks: red, green, blue, alpha.
    std::uint64_t position = 14 + std::uint64_t{info};
    std::uint32_t masks[4] = {0, 0, 0, 0};
    if (fields) {
        // Four masks, alpha last, for compression 6 or a header with room for one, three
        // otherwise. They are read from byte 54 whatever the header size, and pixels may not start
        // before they end: a 40-byte header with three masks moves position to 66.
        const std::uint32_t count = compression == 6 || info >= 56 ? 4 : 3;
        position = std::max<std::uint64_t>(position, 54 + 4 * count);
        if (!holds(position)) return r;
        for (std::uint32_t i = 0; i < count; ++i) masks[i] = le(file, 54 + 4 * i, 4);
    } else if (depth == 16) {
        masks[0] = 0x7c00;
        masks[1] = 0x03e0;
        masks[2] = 0x001f;
    } else if (depth > 16) {
        masks[0] = 0xff0000;
        masks[1] = 0x00ff00;
        masks[2] = 0x0000ff;
    }
    // Each mask, zero ones included, must be one run, fit 16 bits at depth 16, and share no bit
    // with an earlier one; palette depths leave all masks zero.
    for (int i = 0; i < 4; ++i) {
        if (depth == 16 && masks[i] >= 0x10000) return r;
        if (!mask_shape(masks[i]).contiguous) return r;
        for (int j = 0; j < i; ++j) {
            if ((masks[i] & masks[j]) != 0) return r;
        }
    }

    // The palette.
    std::uint64_t palette_start = position;
    std::uint32_t entries = 0;
    const std::uint32_t entry_size = core ? 3 : 4;
    // Entries are 3 bytes in a core file and 4 otherwise, blue first; with no count given there
    // are 2^depth of them, and a count over 256 is refused.
    if (depth <= 8) {
        if (!core && colours_used > 256) return r;
        entries = core || colours_used == 0 ? 1u << depth : colours_used;
        // The core header's palette ends where the pixels start.
        const std::uint32_t pixels_at = le(file, 10, 4);
        // A core file whose pixels start at 32, right after its header ends at 26, keeps 2 entries
        // even at 8 bits.
        if (core && pixels_at >= position)
            entries = static_cast<std::uint32_t>(std::min<std::uint64_t>(entries, (pixels_at - position) / 3));
        position += std::uint64_t{entries} * entry_size;
        if (!holds(position)) return r;
    }
    const std::uint32_t pixel_offset = le(file, 10, 4);
    if (pixel_offset < position || pixel_offset > file.size()) return r;
    // Rows are padded to 32 bits: 3 pixels at 4 bits take 12 bits and so 4 bytes.
    const std::uint64_t stride = (std::uint64_t{width} * depth + 31) / 32 * 4;
    // Rows the file cannot hold are refused before the picture is made.
    if (!rle && file.size() - pixel_offset < stride * r.height) return r;

    // Pixels start as transparent black; RLE pixels skipped by deltas, line ends or the picture's
    // end stay so and make has_alpha true.
    r.rgba.assign(std::size_t{width} * r.height * 4, 0);
    const auto set = [&r, width](std::uint32_t x, std::uint32_t y, std::uint8_t red, std::uint8_t green,
                                 std::uint8_t blue, std::uint8_t alpha) {
        const std::size_t at = (std::size_t{y} * width + x) * 4;
        r.rgba[at] = red;
        r.rgba[at + 1] = green;
        r.rgba[at + 2] = blue;
        r.rgba[at + 3] = alpha;
    };
    const auto set_index = [&](std::uint32_t x, std::uint32_t y, std::uint32_t index) {
        if (index >= entries) {
            set(x, y, 0, 0, 0, 255);
            return;
        }
        const std::size_t at = palette_start + std::size_t{index} * entry_size;
        set(x, y, file[at + 2], file[at + 1], file[at], 255);
    };

    if (!rle) {
        for (std::uint32_t y = 0; y < r.height; ++y) {
            const std::uint64_t stored = top_down ? y : r.height - 1 - y;
            const std::uint64_t row = pixel_offset + stored * stride;
            for (std::uint32_t x = 0; x < width; ++x) {
                if (depth == 1) {
                    set_index(x, y, file[row + x / 8] >> (7 - x % 8) & 1u);
                } else if (depth == 4) {
                    const std::uint8_t byte = file[row + x / 2];
                    set_index(x, y, x % 2 == 0 ? byte >> 4 : byte & 15u);
                } else if (depth == 8) {
                    set_index(x, y, file[row + x]);
                } else {
                    const std::uint32_t size = depth / 8;
                    // Pixels are little-endian: a 24-bit pixel's bytes B, G, R put red in bits 16
                    // to 23, under the default mask 0xff0000.
                    const std::uint32_t pixel = le(file, row + std::uint64_t{x} * size, size);
                    const auto level = [pixel](std::uint32_t mask, std::uint8_t absent) {
                        return mask == 0 ? absent : channel_level(pixel, mask);
                    };
                    set(x, y, level(masks[0], 0), level(masks[1], 0), level(masks[2], 0),
                        fields ? level(masks[3], 255) : 255);
                }
            }
        }
    } else {
        // Position (x, y), y counting rows from the bottom; every pixel is
        // checked as it is painted.
        std::uint32_t x = 0;
        std::uint32_t y = 0;
        bool broken = false;
        // Painting past the row's end or above the last row sets broken, which ends the loop and
        // refuses the file.
        const auto paint = [&](std::uint32_t index) {
            if (x >= width || y >= r.height) {
                broken = true;
                return;
            }
            set_index(x, r.height - 1 - y, index);
            ++x;
        };
        std::size_t at = pixel_offset;
        bool ended = false;
        while (!ended && !broken) {
            // Data running out is accepted only once y has reached the height; with rows left, it
            // is refused.
            if (at + 2 > file.size()) {
                if (y < r.height) return r;
                break;
            }
            const std::uint8_t first = file[at];
            const std::uint8_t second = file[at + 1];
            at += 2;
            // An encoded run of first pixels: one index for RLE8, or the nibbles of second in turn
            // for RLE4, so 05 12 paints 1, 2, 1, 2, 1.
            if (first != 0) {
                for (std::uint32_t i = 0; i < first && !broken; ++i) {
                    if (compression == 1) {
                        paint(second);
                    } else {
                        paint(i % 2 == 0 ? second >> 4 : second & 15u);
                    }
                }
            } else if (second == 0) {
                // End of line; y stops at the height, so any later pixel breaks the file.
                x = 0;
                if (y < r.height) ++y;
            } else if (second == 1) {
                ended = true;
            } else if (second == 2) {
                // Delta: the position may reach the right edge or the row count exactly, but not
                // pass them.
                if (at + 2 > file.size()) return r;
                x += file[at];
                y += file[at + 1];
                at += 2;
                if (x > width || y > r.height) return r;
            } else {
                // An absolute run of second literal pixels, one a byte for RLE8 or two a byte for
                // RLE4, padded to an even byte count: 3 RLE4 pixels use 2 bytes, 3 RLE8 pixels 4.
                const std::size_t bytes = compression == 1 ? second : (second + 1u) / 2;
                const std::size_t padded = (bytes + 1) / 2 * 2;
                if (x + second > width || y >= r.height) return r;
                if (at + padded > file.size()) return r;
                for (std::uint32_t i = 0; i < second; ++i) {
                    if (compression == 1) {
                        paint(file[at + i]);
                    } else {
                        const std::uint8_t byte = file[at + i / 2];
                        paint(i % 2 == 0 ? byte >> 4 : byte & 15u);
                    }
                }
                at += padded;
            }
        }
        if (broken) return r;
    }

    // A bit-field alpha channel that is 0 on every pixel is taken as unused, and every pixel is
    // made opaque.
    bool every_alpha_zero = true;
    for (std::size_t at = 3; at < r.rgba.size(); at += 4) every_alpha_zero = every_alpha_zero && r.rgba[at] == 0;
    if (fields && masks[3] != 0 && every_alpha_zero) {
        for (std::size_t at = 3; at < r.rgba.size(); at += 4) r.rgba[at] = 255;
    }
    for (std::size_t at = 3; at < r.rgba.size(); at += 4) r.has_alpha = r.has_alpha || r.rgba[at] != 255;
    r.status = 0;
    return r;
}

// Packs a font drawn as a grid of cells, 3 bytes a pixel, into a nine-byte table header and one
// record per packed code. The file gives the image sides at 2 and 6, the cell sides at 10 and 14,
// the first code at 19 and 256 width bytes from 20; pixels start at 276. valid stays false on a
// short file, an empty or oversized cell, or a sample past the end.
FontReading pack_font(std::span<const std::uint8_t> file) {
    FontReading font;
    if (file.size() < 276) return font;
    const std::uint32_t image_width = le(file, 2, 4);
    const std::uint32_t image_height = le(file, 6, 4);
    const std::uint32_t cell_width = le(file, 10, 4);
    const std::uint32_t cell_height = le(file, 14, 4);
    const std::uint32_t first = file[19];
    const auto width_of = [&file](std::uint32_t code) { return file[20 + code]; };
    if (cell_width == 0 || cell_height == 0 || std::uint64_t{cell_width} * cell_height >= 65536) return font;

    // The header's figures, each kept to the width the table gives it.
    const std::uint32_t columns = (image_width / cell_width) & 0xffff;
    const std::uint32_t cells =
        static_cast<std::uint32_t>(std::uint64_t{image_height / cell_height} * columns) & 0xffff;
    const std::uint32_t area = cell_width * cell_height;
    const std::int32_t product = static_cast<std::int32_t>(area * cells);  // a signed 32-bit product
    // For example, 96 cells of 8 x 16 give area 128, product 12288 and table_size 1536.
    const std::uint32_t table_size = static_cast<std::uint32_t>(product / 8) & 0xffff;
    // One bit for each cell pixel, in whole bytes: a 6 x 10 cell takes 8.
    font.record_size = (area + 7) / 8;
    // Widths are scanned from code 0, not from first, up to min(cells, 129); min_width starts at
    // 100, so it never reports more.
    std::uint8_t min_width = 100;
    std::uint8_t max_width = 0;
    for (std::uint32_t code = 0; code < std::min(cells, 129u); ++code) {
        min_width = std::min(min_width, width_of(code));
        max_width = std::max(max_width, width_of(code));
    }
    // Cell width less one, cell height, least and greatest width, record size low byte first,
    // table size high byte first, and a zero.
    font.table_header = {static_cast<std::uint8_t>(cell_width - 1),
                         static_cast<std::uint8_t>(cell_height),
                         min_width,
                         max_width,
                         static_cast<std::uint8_t>(font.record_size & 0xff),
                         static_cast<std::uint8_t>(font.record_size >> 8),
                         static_cast<std::uint8_t>(table_size >> 8),
                         static_cast<std::uint8_t>(table_size & 0xff),
                         0};

    // The codes packed: from first_char, below cells + 32, naming a cell, and
    // below 129 (starting at or below it) or up to 255.
    const std::uint32_t end = std::min({cells + 32, first + cells, first <= 129 ? 129u : 256u});
    // First 32 with 96 cells gives end min(128, 128, 129) = 128 and 96 records; with 200 cells,
    // end is 129 and 97 are packed. No columns means no cells, so nothing is packed and cell %
    // columns never divides by zero.
    font.packed = end > first ? end - first : 0;

    // Each record pixel by pixel: the width, then the sampled bits (every
    // column but the cell's last, rows running on), the last partial byte
    // repeated to the record's end when there is room for it.
    font.records.assign(std::size_t{font.packed} * font.record_size, 0);
    for (std::uint32_t cell = 0; cell < font.packed; ++cell) {
        std::uint8_t* record = font.records.data() + std::size_t{cell} * font.record_size;
        record[0] = width_of(first + cell);
        std::size_t at = 1;
        std::uint32_t bits = 0;
        std::uint8_t byte = 0;
        for (std::uint32_t y = 0; y < cell_height && cell_width > 1; ++y) {
            for (std::uint32_t x = 0; x + 1 < cell_width; ++x, ++bits) {
                // Cells are counted from the first packed code, along each grid row and then down;
                // the third byte of each pixel is sampled.
                const std::uint64_t px = std::uint64_t{cell % columns} * cell_width + x;
                const std::uint64_t py = std::uint64_t{cell / columns} * cell_height + y;
                const std::uint64_t sample = 276 + 3 * (py * image_width + px) + 2;
                if (sample >= file.size()) return FontReading{};
                if (file[sample] != 0) byte = static_cast<std::uint8_t>(byte | 0x80 >> (bits % 8));
                if (bits % 8 == 7) {
                    record[at++] = byte;
                    byte = 0;
                }
            }
        }
        // For a 6 x 10 cell, 50 bits fill bytes 1 to 6 and two bits of a last byte, which is
        // written to byte 7, the record's end; a whole number of bytes leaves the rest zero.
        if (bits % 8 != 0) std::fill(record + at, record + font.record_size, byte);
    }
    font.valid = true;
    return font;
}

namespace {

// Reads "0x%02x," at `at`: two lower-case hexadecimal digits.
bool hex_item(std::string_view text, std::size_t& at, std::uint8_t& value) {
    constexpr std::string_view digits = "0123456789abcdef";
    if (text.size() - at < 5 || text[at] != '0' || text[at + 1] != 'x' || text[at + 4] != ',') return false;
    const std::size_t high = digits.find(text[at + 2]);
    const std::size_t low = digits.find(text[at + 3]);
    if (high == std::string_view::npos || low == std::string_view::npos) return false;
    value = static_cast<std::uint8_t>(high * 16 + low);
    at += 5;
    return true;
}

bool literal(std::string_view text, std::size_t& at, std::string_view expected) {
    if (text.substr(at, expected.size()) != expected) return false;
    at += expected.size();
    return true;
}

}  // namespace

// Parses a table written as text: a fixed first line, the name, four fixed items matched but not
// returned, nine header bytes, then body bytes with a line break after every fourteenth. The text
// must end exactly with the closing 00 } line, tested before each byte; the header and body bytes
// are returned in order.
std::optional<std::vector<std::uint8_t>> parse_font_table(std::string_view text, std::string_view name) {
    std::size_t at = 0;
    if (!literal(text, at, "// KL_UNIT2 type font file\nconstant ") || !literal(text, at, name) ||
        !literal(text, at, "$ { 0x51,0x20,0x87,0xa2, \\\n")) {
        return std::nullopt;
    }
    std::vector<std::uint8_t> bytes;
    std::uint8_t value = 0;
    for (int i = 0; i < 9; ++i) {
        if (!hex_item(text, at, value)) return std::nullopt;
        bytes.push_back(value);
    }
    if (!literal(text, at, " \\\n")) return std::nullopt;
    // records counts body bytes; the 14th, 28th and so on must be followed by a ' \' line end.
    for (std::size_t records = 0;; ++records) {
        if (text.substr(at) == "00 }\n ") return bytes;
        if (!hex_item(text, at, value)) return std::nullopt;
        bytes.push_back(value);
        if ((records + 1) % 14 == 0 && !literal(text, at, " \\\n")) return std::nullopt;
    }
}

// Parses a font table written as a C array: eight decimal header numbers, then one line for each
// code from first_char, holding record_size hex bytes and the code's own character between /& and
// &/, until the closing 00 line. The fifth number gives record_size; codes wrap past 255 to 0.
std::optional<CArrayReading> parse_c_array(std::string_view text, std::string_view name, std::uint8_t first_char) {
    std::size_t at = 0;
    if (!literal(text, at, "\nconst unsigned char ") || !literal(text, at, name) || !literal(text, at, "[] =\n{\n")) {
        return std::nullopt;
    }
    CArrayReading reading;
    for (int i = 0; i < 8; ++i) {
        std::uint32_t number = 0;
        std::size_t digits = 0;
        // One to six digits with no leading zero: 0 and 120 pass, 012 does not.
        for (; at < text.size() && text[at] >= '0' && text[at] <= '9' && digits < 6; ++at, ++digits) {
            number = number * 10 + static_cast<std::uint32_t>(text[at] - '0');
        }
        if (digits == 0 || (digits > 1 && text[at - digits] == '0') || !literal(text, at, ",")) return std::nullopt;
        reading.header.push_back(number);
    }
    if (!literal(text, at, "\n")) return std::nullopt;
    const std::uint32_t record_size = reading.header[4];
    for (std::uint8_t code = first_char;; ++code) {
        if (text.substr(at) == "00\n };\n") return reading;
        std::vector<std::uint8_t> record(record_size);
        for (std::uint8_t& byte : record) {
            if (!hex_item(text, at, byte)) return std::nullopt;
        }
        if (!literal(text, at, " /& ") || at >= text.size() || static_cast<std::uint8_t>(text[at]) != code) {
            return std::nullopt;
        }
        ++at;
        if (!literal(text, at, "  &/\n")) return std::nullopt;
        reading.records.push_back(std::move(record));
    }
}

// Draws codes side by side, black on white, from a table of nine header bytes followed by records
// from code 32. Header byte 0 is the bits in a glyph row, byte 1 the rows, bytes 4 and 5 the
// record size low byte first; each record is a width byte, then glyph bits high bit first, rows
// running on. Codes must be 32 or more and have a record in the table.
Picture text_line(std::span<const std::uint8_t> table, std::span<const std::uint32_t> codes) {
    const std::uint32_t glyph_width = table[0];
    const std::uint32_t glyph_height = table[1];
    const std::uint32_t record_size = std::uint32_t{table[4]} | std::uint32_t{table[5]} << 8;
    const auto record = [&](std::uint32_t code) { return table.subspan(9 + std::size_t{code - 32} * record_size); };
    Picture picture;
    // The line is as wide as the width bytes added; the pen moves by each width, so a glyph wider
    // than its width draws over the next one, and whatever falls past the line's end is skipped.
    for (const std::uint32_t code : codes) picture.width += record(code)[0];
    picture.height = glyph_height;
    picture.rgb.assign(std::size_t{3} * picture.width * picture.height, 255);
    std::uint32_t pen = 0;
    for (const std::uint32_t code : codes) {
        const auto bytes = record(code);
        for (std::uint32_t bit = 0; bit < glyph_width * glyph_height; ++bit) {
            const std::uint32_t x = pen + bit % glyph_width;
            const std::uint32_t y = bit / glyph_width;
            const std::uint32_t byte = 1 + bit / 8;
            if (byte >= record_size || (bytes[byte] & (0x80 >> (bit % 8))) == 0 || x >= picture.width) continue;
            const std::size_t at = 3 * (std::size_t{y} * picture.width + x);
            picture.rgb[at] = picture.rgb[at + 1] = picture.rgb[at + 2] = 0;
        }
        pen += bytes[0];
    }
    return picture;
}

}  // namespace model

// --- PNG ---------------------------------------------------------------------

namespace model {

namespace {

std::uint32_t be32(std::span<const std::uint8_t> bytes, std::size_t at) {
    return std::uint32_t{bytes[at]} << 24 | std::uint32_t{bytes[at + 1]} << 16 | std::uint32_t{bytes[at + 2]} << 8 |
           bytes[at + 3];
}

// PNG's Paeth predictor: the neighbour nearest a + b - c, with ties going to a, then b. a 10, b 20
// and c 15 give p 15 and pick c.
std::uint8_t paeth(std::uint8_t a, std::uint8_t b, std::uint8_t c) {
    const int p = a + b - c;
    const int pa = std::abs(p - a);
    const int pb = std::abs(p - b);
    const int pc = std::abs(p - c);
    return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

}  // namespace

std::uint32_t png_chunk_crc(std::span<const std::uint8_t> type_and_data) {
    return static_cast<std::uint32_t>(
        crc32(crc32(0, nullptr, 0), type_and_data.data(), static_cast<uInt>(type_and_data.size())));
}

// Decodes a PNG of any standard type and depth, plain or Adam7, into 8-bit RGBA rows from the top,
// keeping the high byte of 16-bit samples and applying no gamma. Every CRC is checked; IHDR must
// come first and once, PLTE and tRNS at most once each and before any IDAT; unknown critical
// chunks are refused and ancillary ones skipped. IDAT data is joined and inflated at once into a
// buffer of exactly the size the header implies.
std::optional<RgbaPicture> read_png(std::span<const std::uint8_t> file) {
    constexpr std::uint8_t signature[] = {137, 80, 78, 71, 13, 10, 26, 10};
    if (file.size() < 8 || !std::equal(signature, signature + 8, file.begin())) return std::nullopt;
    std::uint32_t width = 0, height = 0, depth = 0, type = 0, interlace = 0;
    std::vector<std::array<std::uint8_t, 4>> palette;
    std::vector<std::uint16_t> transparent;  // grey or RGB tRNS
    std::vector<std::uint8_t> compressed;
    bool header = false;
    bool ended = false;
    bool data_seen = false;  // an IDAT has passed
    bool transparency_seen = false;
    for (std::size_t at = 8; !ended;) {
        if (file.size() - at < 12) return std::nullopt;
        const std::uint32_t length = be32(file, at);
        if (length > file.size() - at - 12) return std::nullopt;
        const auto kind = file.subspan(at + 4, 4);
        const auto data = file.subspan(at + 8, length);
        if (png_chunk_crc(file.subspan(at + 4, length + 4)) != be32(file, at + 8 + length)) return std::nullopt;
        const std::string_view name(reinterpret_cast<const char*>(kind.data()), 4);
        if (!header && name != "IHDR") return std::nullopt;
        if (name == "IHDR") {
            if (header || length != 13) return std::nullopt;
            header = true;
            width = be32(data, 0);
            height = be32(data, 4);
            depth = data[8];
            type = data[9];
            interlace = data[12];
            const bool valid = (type == 0 && (depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16)) ||
                               (type == 3 && (depth == 1 || depth == 2 || depth == 4 || depth == 8)) ||
                               ((type == 2 || type == 4 || type == 6) && (depth == 8 || depth == 16));
            if (!valid || data[10] != 0 || data[11] != 0 || interlace > 1 || width == 0 || height == 0 ||
                width > 65535 || height > 65535) {
                return std::nullopt;
            }
        } else if ((name == "PLTE" || name == "tRNS") && data_seen) {
            return std::nullopt;  // after the data: not a file this reading is for
        } else if (name == "PLTE") {
            if (!palette.empty() || length % 3 != 0 || length == 0 || length > 768) return std::nullopt;
            for (std::uint32_t i = 0; i < length; i += 3) palette.push_back({data[i], data[i + 1], data[i + 2], 255});
        } else if (name == "tRNS") {
            if (transparency_seen) return std::nullopt;
            transparency_seen = true;
            if (type == 3) {
                // Palette alpha needs the PLTE first and may cover fewer entries; grey takes one
                // 16-bit sample, RGB three, and other types none.
                if (length > palette.size()) return std::nullopt;
                for (std::uint32_t i = 0; i < length; ++i) palette[i][3] = data[i];
            } else if (type == 0 && length == 2) {
                transparent = {static_cast<std::uint16_t>(data[0] << 8 | data[1])};
            } else if (type == 2 && length == 6) {
                for (std::size_t c = 0; c < 3; ++c) {
                    transparent.push_back(static_cast<std::uint16_t>(data[2 * c] << 8 | data[2 * c + 1]));
                }
            } else {
                return std::nullopt;
            }
        } else if (name == "IDAT") {
            data_seen = true;
            compressed.insert(compressed.end(), data.begin(), data.end());
        } else if (name == "IEND") {
            ended = true;
        } else if ((kind[0] & 32) == 0) {
            return std::nullopt;  // a critical chunk not known here
        }
        at += 12 + length;
    }
    if (!header || (type == 3 && palette.empty())) return std::nullopt;

    const std::uint32_t channels = type == 0 || type == 3 ? 1 : type == 4 ? 2 : type == 2 ? 3 : 4;
    const std::uint32_t bits = channels * depth;
    // The passes of Adam7 (or one pass of everything): start and step of x and y.
    struct Pass {
        std::uint32_t x0, y0, dx, dy;
    };
    const std::vector<Pass> passes = interlace == 0
                                         ? std::vector<Pass>{{0, 0, 1, 1}}
                                         : std::vector<Pass>{{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                                             {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
    // Each nonempty pass takes, for each row, one filter byte and its packed samples: a 3 x 2 RGB
    // 8-bit picture, not interlaced, needs 2 x (1 + 9) = 20 bytes; pass 2 of a 5-wide picture
    // starts at x 4 and has (5 - 4 + 7) / 8 = 1 column.
    std::uint64_t raw_size = 0;
    for (const Pass& pass : passes) {
        const std::uint64_t w = width > pass.x0 ? (width - pass.x0 + pass.dx - 1) / pass.dx : 0;
        const std::uint64_t h = height > pass.y0 ? (height - pass.y0 + pass.dy - 1) / pass.dy : 0;
        if (w != 0 && h != 0) raw_size += h * (1 + (w * bits + 7) / 8);
    }
    // Deflate expands data at most about 1032 times, so a larger claim cannot come from this file
    // and is refused before allocating.
    if (raw_size > 1040 * file.size()) return std::nullopt;
    std::vector<std::uint8_t> raw(static_cast<std::size_t>(raw_size));
    uLongf raw_length = static_cast<uLongf>(raw.size());
    if (uncompress(raw.data(), &raw_length, compressed.data(), static_cast<uLong>(compressed.size())) != Z_OK ||
        raw_length != raw.size()) {
        return std::nullopt;
    }

    RgbaPicture picture{width, height, std::vector<std::uint8_t>(std::size_t{4} * width * height, 0)};
    // Depths under 8 are stretched exactly: a 2-bit 2 gives 170; 16-bit samples keep their high
    // byte.
    const auto scale = [depth](std::uint32_t sample) -> std::uint8_t {
        return static_cast<std::uint8_t>(depth == 16 ? sample >> 8 : sample * 255 / ((1u << depth) - 1));
    };
    std::size_t at = 0;
    for (const Pass& pass : passes) {
        const std::uint32_t w = width > pass.x0 ? (width - pass.x0 + pass.dx - 1) / pass.dx : 0;
        const std::uint32_t h = height > pass.y0 ? (height - pass.y0 + pass.dy - 1) / pass.dy : 0;
        if (w == 0 || h == 0) continue;
        const std::size_t stride = (std::size_t{w} * bits + 7) / 8;
        // a is a whole pixel back, or one byte back when a pixel takes less than a byte; previous
        // starts at zero for each pass.
        const std::size_t left = std::max<std::size_t>(1, bits / 8);  // the byte "a" stands for
        std::vector<std::uint8_t> previous(stride, 0);
        for (std::uint32_t y = 0; y < h; ++y) {
            const std::uint8_t filter = raw[at];
            std::vector<std::uint8_t> row(raw.begin() + static_cast<std::ptrdiff_t>(at + 1),
                                          raw.begin() + static_cast<std::ptrdiff_t>(at + 1 + stride));
            at += 1 + stride;
            // Unfiltered in place from the left, so a and c are already restored bytes; the
            // average rounds down, and any other filter type refuses the file.
            for (std::size_t i = 0; i < stride; ++i) {
                const std::uint8_t a = i >= left ? row[i - left] : 0;
                const std::uint8_t b = previous[i];
                const std::uint8_t c = i >= left ? previous[i - left] : 0;
                switch (filter) {
                    case 0:
                        break;
                    case 1:
                        row[i] = static_cast<std::uint8_t>(row[i] + a);
                        break;
                    case 2:
                        row[i] = static_cast<std::uint8_t>(row[i] + b);
                        break;
                    case 3:
                        row[i] = static_cast<std::uint8_t>(row[i] + (a + b) / 2);
                        break;
                    case 4:
                        row[i] = static_cast<std::uint8_t>(row[i] + paeth(a, b, c));
                        break;
                    default:
                        return std::nullopt;
                }
            }
            for (std::uint32_t x = 0; x < w; ++x) {
                std::uint32_t samples[4] = {};
                for (std::uint32_t ch = 0; ch < channels; ++ch) {
                    const std::size_t bit = (std::size_t{x} * channels + ch) * depth;
                    if (depth == 16) {
                        samples[ch] = std::uint32_t{row[bit / 8]} << 8 | row[bit / 8 + 1];
                    } else {
                        samples[ch] = row[bit / 8] >> (8 - depth - bit % 8) & ((1u << depth) - 1);
                    }
                }
                std::array<std::uint8_t, 4> rgba{};
                if (type == 3) {
                    if (samples[0] >= palette.size()) return std::nullopt;
                    rgba = palette[samples[0]];
                } else {
                    const bool grey = type == 0 || type == 4;
                    for (std::size_t c = 0; c < 3; ++c) rgba[c] = scale(samples[grey ? 0 : c]);
                    const bool has_alpha = type == 4 || type == 6;
                    rgba[3] = has_alpha ? scale(samples[grey ? 1 : 3]) : 255;
                    // tRNS is matched on full-depth samples before scaling; it is set only for
                    // grey and RGB, so it never meets a stored alpha.
                    if (!transparent.empty() && (grey ? samples[0] == transparent[0]
                                                      : samples[0] == transparent[0] && samples[1] == transparent[1] &&
                                                            samples[2] == transparent[2])) {
                        rgba[3] = 0;
                    }
                }
                const std::size_t out = 4 * (std::size_t{pass.y0 + y * pass.dy} * width + pass.x0 + x * pass.dx);
                std::copy(rgba.begin(), rgba.end(), picture.rgba.begin() + static_cast<std::ptrdiff_t>(out));
            }
            previous = row;
        }
    }
    return picture;
}

namespace {

const std::uint8_t* pixel_at(const RgbaPicture& picture, std::uint32_t x, std::uint32_t y) {
    return &picture.rgba[4 * (std::size_t{y} * picture.width + x)];
}

RgbaPicture mirrored(const RgbaPicture& in) {
    RgbaPicture out{in.width, in.height, {}};
    for (std::uint32_t y = 0; y < in.height; ++y) {
        for (std::uint32_t x = 0; x < in.width; ++x) {
            const std::uint8_t* pixel = pixel_at(in, in.width - 1 - x, y);
            out.rgba.insert(out.rgba.end(), pixel, pixel + 4);
        }
    }
    return out;
}

// A quarter turn clockwise: the left column, read from the bottom, becomes
// the top row.
RgbaPicture turned(RgbaPicture picture, int quarters) {
    // Each turn swaps the sides, with out(x, y) taking in(y, height - 1 - x): a 2 x 3 picture
    // becomes 3 x 2, its bottom-left pixel first.
    for (int i = 0; i < quarters; ++i) {
        RgbaPicture out{picture.height, picture.width, {}};
        for (std::uint32_t y = 0; y < out.height; ++y) {
            for (std::uint32_t x = 0; x < out.width; ++x) {
                const std::uint8_t* pixel = pixel_at(picture, y, picture.height - 1 - x);
                out.rgba.insert(out.rgba.end(), pixel, pixel + 4);
            }
        }
        picture = std::move(out);
    }
    return picture;
}

}  // namespace

// Applies orientation 2 to 8 as the cases list, then rotate in whole quarter turns clockwise
// modulo four, then flip 'h' left-right or 'v' top-bottom: rotate 270 gives three turns, 450 one
// and 45 none. Other orientations or flips change nothing.
RgbaPicture turn_picture(const RgbaPicture& picture, std::uint8_t orientation, std::uint32_t rotate, char flip) {
    RgbaPicture out = picture;
    switch (orientation) {
        case 2:  // mirrored
            out = mirrored(out);
            break;
        case 3:  // turned 180 degrees
            out = turned(out, 2);
            break;
        case 4:  // mirrored top-bottom
            out = mirrored(turned(out, 2));
            break;
        case 5:  // mirrored, then turned 270 degrees clockwise
            out = turned(mirrored(out), 3);
            break;
        case 6:  // turned 90 degrees clockwise
            out = turned(out, 1);
            break;
        case 7:  // mirrored, then turned 90 degrees clockwise
            out = turned(mirrored(out), 1);
            break;
        case 8:  // turned 270 degrees clockwise
            out = turned(out, 3);
            break;
        default:
            break;
    }
    out = turned(std::move(out), static_cast<int>(rotate / 90 % 4));
    if (flip == 'h') out = mirrored(out);
    if (flip == 'v') out = mirrored(turned(std::move(out), 2));
    return out;
}

// Reduces each channel to one of 64 levels, diffusing errors left to right on every row. Targets
// and levels are in sixteenths, so the weights 7, 3, 5 and 1 out of 16 stay whole; arriving error,
// in 256ths, is rounded half away from zero to sixteenths. Each output byte holds its level in the
// top six bits.
Picture floyd_steinberg(const Picture& picture) {
    // A level's 8-bit value is its six bits followed by their top two, times 16: level 32 is 2080,
    // level 63 is 4080.
    const auto value_of = [](int level) { return (level << 2 | level >> 4) * 16; };
    const std::size_t width = picture.width;
    // errors[(y * (width + 2) + x + 1) * 3 + c]: a column of room either side
    // and a row of room below.
    std::vector<int> errors((std::size_t{picture.height} + 1) * (width + 2) * 3, 0);
    // x - 1 at the left edge wraps round, and the + 1 brings it to spare column 0; x = width lands
    // in the spare right column.
    const auto error_at = [&](std::size_t x, std::size_t y, std::size_t c) -> int& {
        return errors[((y * (width + 2)) + x + 1) * 3 + c];
    };
    Picture out = picture;
    for (std::size_t y = 0; y < picture.height; ++y) {
        for (std::size_t x = 0; x < width; ++x) {
            for (std::size_t c = 0; c < 3; ++c) {
                const std::size_t at = (y * width + x) * 3 + c;
                const int arrived = error_at(x, y, c);
                const int rounded = arrived >= 0 ? (arrived + 8) / 16 : -((-arrived + 8) / 16);
                const int wanted = picture.rgb[at] * 16 + rounded;
                const int clamped = std::clamp(wanted, 0, 255 * 16);
                // Between two equally near levels, the later one wins only if it is tie_breaker,
                // clamped x 63 / 4080 rounded: at 96, levels 1 and 2 are both 32 away, and
                // tie_breaker 1 keeps level 1.
                const int tie_breaker = (clamped * 63 + 2040) / 4080;
                int best = 0;
                for (int level = 1; level < 64; ++level) {
                    const int distance = std::abs(value_of(level) - clamped);
                    const int best_distance = std::abs(value_of(best) - clamped);
                    if (distance < best_distance || (distance == best_distance && level == tie_breaker)) best = level;
                }
                // Taken from the unclamped target, so overshoot past 0 or 255 is still passed on.
                const int error = wanted - value_of(best);
                error_at(x + 1, y, c) += error * 7;
                error_at(x - 1, y + 1, c) += error * 3;
                error_at(x, y + 1, c) += error * 5;
                error_at(x + 1, y + 1, c) += error;
                out.rgb[at] = static_cast<std::uint8_t>(best << 2);
            }
        }
    }
    return out;
}

// Maps output position at, of scaled, back to the source pixel under its centre: floor((at + 0.5)
// x source / scaled), capped at source - 1. Halving 4 pixels to 2, position 0 takes pixel 1 and
// position 1 takes pixel 3.
std::uint32_t nearest_pixel(std::uint64_t at, std::uint64_t scaled, std::uint32_t source) {
    std::uint32_t s = 0;
    while (s + 1 < source && (s + 1) * scaled * 2 <= (2 * at + 1) * source) ++s;
    return s;
}

}  // namespace model
