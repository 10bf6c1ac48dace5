// The font table: a .bas constant holding four fixed bytes, the nine-byte
// table header and the glyph records, every byte as "0x%02x,".
#include "font/font_table.h"

#include <algorithm>
#include <cstring>

#include "font/hex_items.h"

namespace {

constexpr std::string_view continuation = " \\\n";
constexpr std::size_t glyph_bytes_per_line = 14;

void put_hex(TextOutput& out, std::uint8_t value) {
    text_output_put(out, std::string_view(hex_items[value].data(), hex_item_size));
}

}  // namespace

std::array<std::uint8_t, 9> font_table_header(const FontMetrics& metrics) {
    return {metrics.glyph_width,
            metrics.glyph_height,
            metrics.min_width,
            metrics.max_width,
            static_cast<std::uint8_t>(metrics.bytes_per_glyph & 0xff),
            static_cast<std::uint8_t>(metrics.bytes_per_glyph >> 8),
            static_cast<std::uint8_t>(metrics.table_size >> 8),
            static_cast<std::uint8_t>(metrics.table_size & 0xff),
            0};
}

void write_font_table(const PackedFont& font, std::string_view constant_name, TextOutput& out) {
    text_output_put(out, "// KL_UNIT2 type font file\nconstant ");
    text_output_put(out, constant_name);
    text_output_put(out, "$ { 0x51,0x20,0x87,0xa2, \\\n");

    for (const std::uint8_t byte : font_table_header(font.layout.metrics)) put_hex(out, byte);
    text_output_put(out, continuation);

    // Glyph bytes, 14 to a line, counted across record boundaries. Every item
    // is copied as its whole padded entry; the padding is overwritten by the
    // next item or lies past the end of the output.
    constexpr std::size_t padding = hex_item_stride - hex_item_size;
    std::span<const std::uint8_t> glyphs = font.glyphs;
    while (!glyphs.empty()) {
        const std::size_t count = std::min(glyphs.size(), glyph_bytes_per_line);
        char* cursor = text_output_reserve(out, count * hex_item_size + continuation.size() + padding);
        for (std::size_t i = 0; i < count; ++i, cursor += hex_item_size) {
            std::memcpy(cursor, hex_items[glyphs[i]].data(), hex_item_stride);
        }
        if (count == glyph_bytes_per_line) {
            std::memcpy(cursor, continuation.data(), continuation.size());
            cursor += continuation.size();
        }
        text_output_advance(out, cursor);
        glyphs = glyphs.subspan(count);
    }
    text_output_put(out, "00 }\n ");
}
