#include "preview/terminal_art.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <string>
#include <string_view>

namespace {

constexpr std::string_view full_blocks = "\u2588\u2588";
constexpr std::string_view upper_half_block = "\u2580";
constexpr std::size_t records_per_row = 8;

// `line` without its trailing blanks, and a line feed.
void put_trimmed_line(TextOutput& out, std::string_view line) {
    const std::size_t end = line.find_last_not_of(' ');
    text_output_put(out, line.substr(0, end == std::string_view::npos ? 0 : end + 1));
    text_output_put(out, "\n");
}

// An escape sequence that sets the foreground (38) or background (48) colour.
char* put_colour(char* at, int layer, Rgb colour) {
    *at++ = '\x1b';
    *at++ = '[';
    at = std::to_chars(at, at + 2, layer).ptr;
    *at++ = ';';
    *at++ = '2';
    for (const std::uint8_t channel : {colour.red, colour.green, colour.blue}) {
        *at++ = ';';
        at = std::to_chars(at, at + 3, channel).ptr;
    }
    *at++ = 'm';
    return at;
}

// The width of a record's column in the sheet, in terminal columns: as wide
// as its glyph, at least as wide as its code, and two blanks apart.
std::size_t sheet_column(const FontMetrics& m, std::uint32_t scale) {
    return std::max<std::size_t>(std::size_t{2} * m.glyph_width * scale, 4) + 2;
}

}  // namespace

void write_font_art(const Canvas& canvas, std::uint32_t scale, TextOutput& out) {
    std::string line;
    for (std::uint32_t y = 0; y < canvas.height && !out.failed; ++y) {
        line.clear();
        for (std::uint32_t x = 0; x < canvas.width; ++x) {
            const std::string_view pixel = canvas_pixel(canvas, x, y) == black ? full_blocks : "  ";
            for (std::uint32_t copy = 0; copy < scale; ++copy) line += pixel;
        }
        for (std::uint32_t copy = 0; copy < scale; ++copy) put_trimmed_line(out, line);
    }
}

ArtSize font_sheet_art_size(const FontTableContents& table, std::uint32_t scale) {
    const FontMetrics& m = table.metrics;
    const std::size_t count = table.record_count();
    const std::uint64_t rows = (count + records_per_row - 1) / records_per_row;
    // A code line above each row of glyphs and an empty line below it.
    return {std::min(count, records_per_row) * sheet_column(m, scale) / 2,
            rows * (std::uint64_t{m.glyph_height} * scale + 2)};
}

void write_font_sheet_art(const FontTableContents& table, std::uint32_t scale, TextOutput& out) {
    const FontMetrics& m = table.metrics;
    const std::size_t count = table.record_count();
    const std::size_t column = sheet_column(m, scale);
    // Full blocks take three bytes and one column: cells are padded by columns.
    const std::size_t glyph_columns = 2 * std::size_t{m.glyph_width} * scale;
    std::string line;
    for (std::size_t first = 0; first < count && !out.failed; first += records_per_row) {
        const std::size_t last = std::min(count, first + records_per_row);
        line.clear();
        for (std::size_t index = first; index < last; ++index) {
            char code[16];
            const int printed = std::snprintf(code, sizeof code, "%02zx", font_table_first_code + index);
            const std::size_t length = std::min(static_cast<std::size_t>(printed), column);
            line.append(code, length);
            line.append(column - length, ' ');
        }
        put_trimmed_line(out, line);
        for (std::uint32_t y = 0; y < m.glyph_height; ++y) {
            line.clear();
            for (std::size_t index = first; index < last; ++index) {
                const std::span<const std::uint8_t> record = table.record(index);
                for (std::uint32_t x = 0; x < m.glyph_width; ++x) {
                    const std::string_view pixel = glyph_pixel(record, m, x, y) ? full_blocks : "  ";
                    for (std::uint32_t copy = 0; copy < scale; ++copy) line += pixel;
                }
                line.append(column - glyph_columns, ' ');
            }
            for (std::uint32_t copy = 0; copy < scale; ++copy) put_trimmed_line(out, line);
        }
        text_output_put(out, "\n");
    }
}

void write_picture_art(const Canvas& canvas, std::uint32_t scale, TextOutput& out) {
    const std::uint64_t width = std::uint64_t{canvas.width} * scale;
    const std::uint64_t height = std::uint64_t{canvas.height} * scale;
    // One cell: two colours of at most 19 bytes each and the half block.
    constexpr std::size_t cell_bytes = 2 * 19 + upper_half_block.size();
    for (std::uint64_t y = 0; y < height && !out.failed; y += 2) {
        const auto upper = static_cast<std::uint32_t>(y / scale);
        const auto lower = static_cast<std::uint32_t>((y + 1) / scale);
        for (std::uint64_t x = 0; x < width; ++x) {
            const auto source_x = static_cast<std::uint32_t>(x / scale);
            char* at = text_output_reserve(out, cell_bytes);
            at = put_colour(at, 38, canvas_pixel(canvas, source_x, upper));
            if (y + 1 < height) {
                at = put_colour(at, 48, canvas_pixel(canvas, source_x, lower));
            } else {
                // An odd last row: the terminal's own background below it.
                at = std::copy_n("\x1b[49m", 5, at);
            }
            at = std::copy_n(upper_half_block.data(), upper_half_block.size(), at);
            text_output_advance(out, at);
        }
        text_output_put(out, "\x1b[0m\n");
    }
}
