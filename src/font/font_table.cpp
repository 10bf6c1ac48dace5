// The font table: a .bas constant holding four fixed bytes, the nine-byte
// table header and the glyph records, every byte as "0x%02x,"; its writer,
// then its reader.
#include "font/font_table.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "font/hex_items.h"

namespace {

constexpr std::string_view continuation = table_continuation;
constexpr std::size_t glyph_bytes_per_line = font_table_bytes_per_line;

// Writes just the hex_item_size characters of the value's item, never the padding that the bulk
// copy below carries.
void put_hex(TextOutput& out, std::uint8_t value) {
    text_output_put(out, std::string_view(hex_items[value].data(), hex_item_size));
}

}  // namespace

// Worked example: bytes_per_glyph 0x0123 gives header bytes 4 and 5 as 0x23, 0x01, and table_size
// 0x0456 gives bytes 6 and 7 as 0x04, 0x56. check_header reads them back in the same orders.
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
    text_output_put(out, font_table_comment);
    text_output_put(out, font_table_constant);
    text_output_put(out, constant_name);
    text_output_put(out, font_table_fixed_bytes);

    // The nine header items share one line, which the continuation then ends.
    for (const std::uint8_t byte : font_table_header(font.layout.metrics)) put_hex(out, byte);
    text_output_put(out, continuation);

    // Glyph bytes, 14 to a line, counted across record boundaries. Every item
    // is copied as its whole padded entry; the padding is overwritten by the
    // next item or lies past the end of the output.
    constexpr std::size_t padding = hex_item_stride - hex_item_size;
    std::span<const std::uint8_t> glyphs = font.glyphs;
    while (!glyphs.empty()) {
        const std::size_t count = std::min(glyphs.size(), glyph_bytes_per_line);
        // Reserves room for a full line plus the padding that the last whole-stride copy spills
        // past the items. For example, 30 glyph bytes make lines of 14, 14 and 2.
        char* cursor = text_output_reserve(out, count * hex_item_size + continuation.size() + padding);
        for (std::size_t i = 0; i < count; ++i, cursor += hex_item_size) {
            std::memcpy(cursor, hex_items[glyphs[i]].data(), hex_item_stride);
        }
        // Only a full line ends in a continuation, which read_font_table demands after every 14th
        // byte; a short last line runs straight into the closing.
        if (count == glyph_bytes_per_line) {
            std::memcpy(cursor, continuation.data(), continuation.size());
            cursor += continuation.size();
        }
        // Commits output only up to the cursor, so the padding past the last item is dropped.
        text_output_advance(out, cursor);
        glyphs = glyphs.subspan(count);
    }
    text_output_put(out, font_table_closing);
}

// The reader.

namespace {

// The constant's name: everything up to the four fixed bytes after it.
bool take_name(TableText& text, std::string& name, TableError& error) {
    // Each '$' is tried in turn, and the first one followed by the whole fixed text ends the name,
    // so a name may itself hold '$' or line ends.
    for (std::size_t end = text.at; end < text.text.size(); ++end) {
        if (text.text[end] != '$') continue;
        TableText after = text;
        after.at = end;
        if (!take(after, font_table_fixed_bytes)) continue;
        name.assign(text.text.substr(text.at, end - text.at));
        // Lines are counted for error reports: one per line end inside the name, and one for the
        // line end the fixed text closes with.
        text.line += static_cast<std::size_t>(std::count(name.begin(), name.end(), '\n'));
        text.at = after.at;
        text.line += 1;
        return true;
    }
    return refuse(text, error, "the constant's name is not followed by \"$ { 0x51,0x20,0x87,0xa2, \\\"");
}

bool take_item(TableText& text, std::uint8_t& value, TableError& error) {
    if (take_hex_item(text, value)) return true;
    if (looks_at(text, "00 }")) {
        return refuse(text, error,
                      "the closing \"00 }\" must be followed by a line end and one blank, and nothing else");
    }
    // So few bytes remain that no closing can follow, so the table is reported as cut short rather
    // than as holding a bad byte.
    if (text.text.size() - text.at < 5) return refuse(text, error, "the table ends before its closing \"00 }\"");
    return refuse(text, error, "expected a byte written 0x00, to 0xff, but found " + next_bytes(text));
}

// The header's figures agree with each other and with what the converter
// writes.
bool check_header(const TableText& text, const std::array<std::uint8_t, 9>& header, FontMetrics& m, TableError& error) {
    m.glyph_width = header[0];
    m.glyph_height = header[1];
    m.min_width = header[2];
    m.max_width = header[3];
    m.bytes_per_glyph = static_cast<std::uint16_t>(header[4] | header[5] << 8);
    m.table_size = static_cast<std::uint16_t>(header[6] << 8 | header[7]);
    if (header[8] != 0) return refuse(text, error, "the header's last byte is not 0");
    if (m.bytes_per_glyph == 0) return refuse(text, error, "the header gives 0 bytes per glyph");
    // A cell has glyph_width + 1 columns, so width 7 and height 10 make 80 bits, which need at
    // least 10 bytes per glyph. The 32-bit arithmetic keeps 256 x 255 from overflowing.
    const std::uint32_t cell_bits = (std::uint32_t{m.glyph_width} + 1) * m.glyph_height;
    if (m.bytes_per_glyph < (cell_bits + 7) / 8) {
        return refuse(text, error,
                      "the header gives " + std::to_string(m.bytes_per_glyph) +
                          " bytes per glyph, fewer than a cell of " + std::to_string(m.glyph_width + 1) + " x " +
                          std::to_string(m.glyph_height) + " pixels takes");
    }
    if (m.min_width > 100) {
        return refuse(text, error, "the header's smallest width " + std::to_string(m.min_width) + " is above 100");
    }
    return true;
}

// Whole records, at least as many as the table size covers and a closing
// one, which is zero.
bool check_records(const TableText& text, FontTableContents& table, TableError& error) {
    const FontMetrics& m = table.metrics;
    // Never 0 here, because check_header refused 0 before any record byte was read.
    const std::size_t size = m.bytes_per_glyph;
    if (table.records.size() % size != 0) {
        return refuse(text, error,
                      std::to_string(table.records.size()) + " record bytes are not whole records of " +
                          std::to_string(size) + " bytes");
    }
    // Counts the records the table size spans, rounded up. With size 12 and table_size 1140, 95
    // records are covered, so at least 96 must be present counting the closing one.
    const std::size_t covered = (std::size_t{m.table_size} + size - 1) / size;
    if (table.records.size() / size < covered + 1) {
        return refuse(text, error,
                      "the table holds " + std::to_string(table.records.size() / size) + " records, but its size of " +
                          std::to_string(m.table_size) + " bytes needs " + std::to_string(covered) +
                          " and a closing one");
    }
    // Only the final record must be zero; earlier zero records pass.
    const auto last = table.records.end() - static_cast<std::ptrdiff_t>(size);
    if (std::any_of(last, table.records.end(), [](std::uint8_t b) { return b != 0; })) {
        return refuse(text, error, "the closing record is not all zero");
    }
    return true;
}

}  // namespace

// Matches the comment line only up to the text before " type", so a table naming another kind
// after that word still counts as a font table for a preview.
bool is_font_table_text(std::string_view text) {
    // "// KL_UNIT2": the comment up to the word that names the table's kind.
    return text.starts_with(font_table_comment.substr(0, font_table_comment.find(" type")));
}

bool read_font_table(std::string_view source, FontTableContents& table, TableError& error) {
    TableText text{source};
    // Reset first so nothing from an earlier call survives; on failure the table keeps what this
    // read took so far.
    table = FontTableContents{};
    if (!take(text, font_table_comment)) {
        return refuse(text, error, "not a font table: it does not begin with \"// KL_UNIT2 type font file\"");
    }
    if (!take(text, font_table_constant))
        return refuse(text, error, "expected \"constant \", but found " + next_bytes(text));
    if (!take_name(text, table.name, error)) return false;

    std::array<std::uint8_t, 9> header{};
    for (std::uint8_t& byte : header) {
        if (!take_item(text, byte, error)) return false;
    }
    // Checked before any record byte is read, so check_records and record() can divide by
    // bytes_per_glyph.
    if (!check_header(text, header, table.metrics, error)) return false;
    if (!take(text, table_continuation)) return refuse(text, error, "expected \" \\\" after the header");

    // Record bytes, 14 to a line whatever the record length, then the closing.
    for (;;) {
        // The closing is tried before each item, so it may follow a continuation or end a short
        // line.
        if (take(text, font_table_closing)) break;
        std::uint8_t byte = 0;
        if (!take_item(text, byte, error)) return false;
        table.records.push_back(byte);
        if (table.records.size() % font_table_bytes_per_line == 0 && !take(text, table_continuation)) {
            return refuse(text, error, "expected \" \\\" after 14 record bytes, but found " + next_bytes(text));
        }
    }
    // The closing already ends with the blank after its line end, so any further byte, even
    // another line end, is refused.
    if (text.at != text.text.size()) return refuse(text, error, "text follows the closing \"00 }\"");
    return check_records(text, table, error);
}

bool glyph_pixel(std::span<const std::uint8_t> record, const FontMetrics& metrics, std::uint32_t x, std::uint32_t y) {
    // Bits run on from byte 1 (byte 0 is the advance width), most significant first. For example,
    // width 5 and pixel (3, 2) give bit 13, which is byte 2 at shift 2.
    const std::size_t bit = std::size_t{y} * metrics.glyph_width + x;
    const std::size_t byte = 1 + bit / 8;
    // Bits past the record's end read as clear.
    return byte < record.size() && (record[byte] >> (7 - bit % 8) & 1) != 0;
}

std::uint32_t glyph_pixels_lost(const FontMetrics& metrics) {
    const std::uint32_t pixels = std::uint32_t{metrics.glyph_width} * metrics.glyph_height;
    // Byte 0 holds the width, so a record keeps (bytes_per_glyph - 1) * 8 glyph bits. An 8 x 12
    // glyph in 12-byte records holds 88 of its 96 pixels and loses 8; 0 bytes per glyph holds
    // none.
    const std::uint32_t held = metrics.bytes_per_glyph == 0 ? 0 : (std::uint32_t{metrics.bytes_per_glyph} - 1) * 8;
    return pixels > held ? pixels - held : 0;
}

std::string lost_pixels_warning(const FontMetrics& metrics) {
    const std::uint32_t lost = glyph_pixels_lost(metrics);
    // The empty string tells the caller there is nothing to warn about.
    if (lost == 0) return "";
    return "a record of " + std::to_string(metrics.bytes_per_glyph) + " bytes holds " +
           std::to_string((metrics.bytes_per_glyph - 1) * 8) + " of a glyph's " +
           std::to_string(std::uint32_t{metrics.glyph_width} * metrics.glyph_height) + " pixels: the last " +
           std::to_string(lost) + " pixels of every glyph are lost on the device and drawn clear";
}
