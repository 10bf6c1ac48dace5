// The C-array text: "const unsigned char NAME[] =", the table header as
// decimal numbers, then one line per glyph record labelled with its character.
#include "font/c_array.h"

#include <cstring>

#include "font/hex_items.h"

namespace {

void put_number(TextOutput& out, std::uint32_t value) {
    text_output_put_decimal(out, value);
    text_output_put(out, ",");
}

}  // namespace

void write_font_c_array(const PackedFont& font, std::string_view array_name, TextOutput& out) {
    const FontMetrics& metrics = font.layout.metrics;
    text_output_put(out, "\nconst unsigned char ");
    text_output_put(out, array_name);
    text_output_put(out, "[] =\n{\n");
    // The same header as the font table's, but with bytes_per_glyph as one number.
    const std::array<std::uint8_t, 9> header = font_table_header(metrics);
    for (std::size_t i = 0; i < 4; ++i) put_number(out, header[i]);
    put_number(out, metrics.bytes_per_glyph);
    for (std::size_t i = 6; i < 9; ++i) put_number(out, header[i]);
    text_output_put(out, "\n");

    // The label carries the code as one raw byte, whatever its value; codes
    // run on from first_char for every record and wrap after 255.
    const std::size_t record_size = metrics.bytes_per_glyph;
    constexpr std::string_view label_start = " /& ";
    constexpr std::string_view label_end = "  &/\n";
    std::uint8_t code = font.layout.header.first_char;
    for (std::size_t offset = 0; offset < font.glyphs.size(); offset += record_size, ++code) {
        char* cursor =
            text_output_reserve(out, record_size * hex_item_size + label_start.size() + 1 + label_end.size());
        for (std::size_t i = 0; i < record_size; ++i, cursor += hex_item_size) {
            std::memcpy(cursor, hex_items[font.glyphs[offset + i]].data(), hex_item_size);
        }
        std::memcpy(cursor, label_start.data(), label_start.size());
        cursor += label_start.size();
        *cursor++ = static_cast<char>(code);
        std::memcpy(cursor, label_end.data(), label_end.size());
        text_output_advance(out, cursor + label_end.size());
    }
    text_output_put(out, "00\n };\n");
}
