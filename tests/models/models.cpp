#include "models.h"

#include <algorithm>
#include <string>

namespace model {

namespace {

// A little-endian number of `size` bytes at `at`; the caller has checked the length.
std::uint32_t le(std::span<const std::uint8_t> file, std::size_t at, std::size_t size) {
    std::uint32_t value = 0;
    for (std::size_t i = size; i-- > 0;) value = value << 8 | file[at + i];
    return value;
}

}  // namespace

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
    const std::uint64_t palette_end = 54 + (r.depth == 8 ? 1024 : 0);
    if (r.depth == 8 && pixel_offset > 54 && pixel_offset < palette_end) return r;
    r.row_bytes = std::uint64_t{r.width} * (r.depth / 8);
    r.stride = (r.row_bytes + 3) / 4 * 4;
    const std::uint64_t rows = r.stride * r.height;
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
    const std::uint32_t table_size = static_cast<std::uint32_t>(product / 8) & 0xffff;
    font.record_size = (area + 7) / 8;
    std::uint8_t min_width = 100;
    std::uint8_t max_width = 0;
    for (std::uint32_t code = 0; code < std::min(cells, 129u); ++code) {
        min_width = std::min(min_width, width_of(code));
        max_width = std::max(max_width, width_of(code));
    }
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
    for (std::size_t records = 0;; ++records) {
        if (text.substr(at) == "00 }\n ") return bytes;
        if (!hex_item(text, at, value)) return std::nullopt;
        bytes.push_back(value);
        if ((records + 1) % 14 == 0 && !literal(text, at, " \\\n")) return std::nullopt;
    }
}

std::optional<CArrayReading> parse_c_array(std::string_view text, std::string_view name, std::uint8_t first_char) {
    std::size_t at = 0;
    if (!literal(text, at, "\nconst unsigned char ") || !literal(text, at, name) || !literal(text, at, "[] =\n{\n")) {
        return std::nullopt;
    }
    CArrayReading reading;
    for (int i = 0; i < 8; ++i) {
        std::uint32_t number = 0;
        std::size_t digits = 0;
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

Picture text_line(std::span<const std::uint8_t> table, std::span<const std::uint32_t> codes) {
    const std::uint32_t glyph_width = table[0];
    const std::uint32_t glyph_height = table[1];
    const std::uint32_t record_size = std::uint32_t{table[4]} | std::uint32_t{table[5]} << 8;
    const auto record = [&](std::uint32_t code) { return table.subspan(9 + std::size_t{code - 32} * record_size); };
    Picture picture;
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
