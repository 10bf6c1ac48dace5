#include "preview/terminal_art.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

namespace {

constexpr std::string_view full_blocks = "\u2588\u2588";
constexpr std::string_view upper_half_block = "\u2580";
constexpr std::size_t records_per_row = 8;

void trim_and_end_line(std::string& line, std::string& out) {
    while (!line.empty() && line.back() == ' ') line.pop_back();
    out += line;
    out += '\n';
}

void put_number(std::string& out, unsigned value) {
    char digits[8];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out.append(digits, end);
}

// An escape sequence that sets the foreground (38) or background (48) colour.
void put_colour(std::string& out, int layer, Rgb colour) {
    out += "\x1b[";
    put_number(out, static_cast<unsigned>(layer));
    out += ";2;";
    put_number(out, colour.red);
    out += ';';
    put_number(out, colour.green);
    out += ';';
    put_number(out, colour.blue);
    out += 'm';
}

}  // namespace

std::string font_art(const Canvas& canvas, std::uint32_t scale) {
    std::string out;
    for (std::uint32_t y = 0; y < canvas.height; ++y) {
        std::string line;
        for (std::uint32_t x = 0; x < canvas.width; ++x) {
            const bool ink = canvas_pixel(canvas, x, y) == black;
            for (std::uint32_t copy = 0; copy < scale; ++copy) line += ink ? full_blocks : "  ";
        }
        for (std::uint32_t copy = 0; copy < scale; ++copy) {
            std::string row = line;
            trim_and_end_line(row, out);
        }
    }
    return out;
}

std::string font_sheet_art(const FontTableContents& table, std::uint32_t scale) {
    const FontMetrics& m = table.metrics;
    const std::size_t count = table.record_count();
    // Each record in a column as wide as its glyph, at least as wide as its
    // code, and two blanks apart.
    const std::size_t column = std::max<std::size_t>(std::size_t{2} * m.glyph_width * scale, 4) + 2;
    std::string out;
    for (std::size_t first = 0; first < count; first += records_per_row) {
        const std::size_t last = std::min(count, first + records_per_row);
        std::string labels;
        for (std::size_t index = first; index < last; ++index) {
            char code[16];
            std::snprintf(code, sizeof code, "%02zx", font_table_first_code + index);
            std::string label = code;
            label.resize(column, ' ');
            labels += label;
        }
        trim_and_end_line(labels, out);
        for (std::uint32_t y = 0; y < m.glyph_height; ++y) {
            std::string line;
            for (std::size_t index = first; index < last; ++index) {
                const std::span<const std::uint8_t> record = table.record(index);
                std::string cell;
                for (std::uint32_t x = 0; x < m.glyph_width; ++x) {
                    for (std::uint32_t copy = 0; copy < scale; ++copy) {
                        cell += glyph_pixel(record, m, x, y) ? full_blocks : "  ";
                    }
                }
                // Full blocks take three bytes and one column: pad by columns.
                const std::size_t columns = 2 * std::size_t{m.glyph_width} * scale;
                cell.append(column - columns, ' ');
                line += cell;
            }
            for (std::uint32_t copy = 0; copy < scale; ++copy) {
                std::string row = line;
                trim_and_end_line(row, out);
            }
        }
        out += '\n';
    }
    return out;
}

std::string picture_art(const Canvas& canvas, std::uint32_t scale) {
    const std::uint64_t width = std::uint64_t{canvas.width} * scale;
    const std::uint64_t height = std::uint64_t{canvas.height} * scale;
    std::string out;
    for (std::uint64_t y = 0; y < height; y += 2) {
        for (std::uint64_t x = 0; x < width; ++x) {
            const auto source_x = static_cast<std::uint32_t>(x / scale);
            put_colour(out, 38, canvas_pixel(canvas, source_x, static_cast<std::uint32_t>(y / scale)));
            if (y + 1 < height) {
                put_colour(out, 48, canvas_pixel(canvas, source_x, static_cast<std::uint32_t>((y + 1) / scale)));
            } else {
                out += "\x1b[49m";  // an odd last row: the terminal's own background below it
            }
            out += upper_half_block;
        }
        out += "\x1b[0m\n";
    }
    return out;
}
