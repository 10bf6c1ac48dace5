/*
 * Draws a font table onto canvases: either a labelled grid sheet of every record, or one line of
 * text laid out by advance widths. sheet_layout works out the sheet's geometry, and both
 * font_sheet_size_problem and font_sheet take it from there, so the size that is checked is the
 * size that is drawn. The check allocates nothing. font_text_line likewise turns its UTF-8 into
 * codes and checks every code and the line's size, and only then makes the canvas and draws. All
 * drawing goes through canvas_set, so a pixel off the canvas is dropped.
 */
#include "preview/font_preview.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "io/utf16.h"

namespace {

// Sixteen columns, so each column's label is a single hexadecimal digit (0 to F) drawn by
// draw_digit, and the first code of each row steps by 0x10.
constexpr std::uint32_t records_per_row = 16;
constexpr Rgb grid_colour{200, 200, 200};
constexpr Rgb spacing_colour{235, 235, 235};
constexpr Rgb label_colour{110, 110, 110};

// Hexadecimal digits of 3 x 5 pixels for the sheet's labels, a row per
// number, its three low bits the pixels from the left.
constexpr std::uint32_t digit_width = 3;
constexpr std::uint32_t digit_height = 5;
constexpr std::array<std::array<std::uint8_t, digit_height>, 16> digits = {{
    {7, 5, 5, 5, 7},  // 0
    {2, 6, 2, 2, 7},  // 1
    {7, 1, 7, 4, 7},  // 2
    {7, 1, 7, 1, 7},  // 3
    {5, 5, 7, 1, 1},  // 4
    {7, 4, 7, 1, 7},  // 5
    {7, 4, 7, 5, 7},  // 6
    {7, 1, 1, 1, 1},  // 7
    {7, 5, 7, 5, 7},  // 8
    {7, 5, 7, 1, 7},  // 9
    {2, 5, 7, 5, 5},  // A
    {6, 5, 6, 5, 6},  // B
    {3, 4, 4, 4, 3},  // C
    {6, 5, 5, 5, 6},  // D
    {7, 4, 6, 4, 7},  // E
    {7, 4, 6, 4, 4},  // F
}};

// Bit (digit_width - 1 - x) of a row is pixel x, so the leftmost pixel is the highest of the three
// bits: a row value of 4 (binary 100) lights only x = 0. `digit` must be below 16.
void draw_digit(Canvas& canvas, std::uint32_t left, std::uint32_t top, std::uint32_t digit) {
    for (std::uint32_t y = 0; y < digit_height; ++y) {
        for (std::uint32_t x = 0; x < digit_width; ++x) {
            if ((digits[digit][y] >> (digit_width - 1 - x) & 1) != 0)
                canvas_set(canvas, left + x, top + y, label_colour);
        }
    }
}

// `value` in `count` hexadecimal digits from (left, top), a column between them.
void draw_number(Canvas& canvas, std::uint32_t left, std::uint32_t top, std::uint32_t value, std::uint32_t count) {
    for (std::uint32_t i = 0; i < count; ++i) {
        // Digits are taken from the most significant end and placed 4 pixels apart (3 wide plus a
        // blank column): value 0x1a3 with count 3 draws 1, a and 3 at left, left + 4 and left + 8.
        draw_digit(canvas, left + i * (digit_width + 1), top, value >> (4 * (count - 1 - i)) & 15);
    }
}

// Sets only the glyph's ink pixels to black and leaves every other pixel of the box as it was, so
// whatever was painted there before, white or the spacing colour, shows through.
void draw_glyph(Canvas& canvas, const FontTableContents& table, std::size_t index, std::uint64_t left,
                std::uint64_t top) {
    const FontMetrics& m = table.metrics;
    const std::span<const std::uint8_t> record = table.record(index);
    for (std::uint32_t y = 0; y < m.glyph_height; ++y) {
        for (std::uint32_t x = 0; x < m.glyph_width; ++x) {
            if (glyph_pixel(record, m, x, y)) canvas_set(canvas, left + x, top + y, black);
        }
    }
}

std::string hex(std::uint32_t value) {
    char text[16];
    // At least two lower-case digits: 32 gives "0x20", and 300 gives "0x12c".
    std::snprintf(text, sizeof text, "0x%02x", value);
    return text;
}

// Where the sheet puts things: boxes at least as large as a label, so that
// labels never overlap, the grid right of the row labels and below the
// column labels.
struct SheetLayout {
    std::uint32_t label_digits;
    std::uint32_t box_width;
    std::uint32_t box_height;
    std::uint32_t grid_left;
    std::uint32_t grid_top;
    std::uint64_t width;
    std::uint64_t height;
};

SheetLayout sheet_layout(const FontTableContents& table) {
    const FontMetrics& m = table.metrics;
    const std::uint64_t count = table.record_count();
    // With 96 records of 8 x 8 glyphs whose last code is below 0x100, this gives 6 rows, 2 label
    // digits, 8 x 8 boxes, grid_left 9 and grid_top 7. The width is 9 + 1 + 16 x 9 = 154 and the
    // height is 7 + 1 + 6 x 9 = 62. Each box is followed by a one-pixel grid line, and the + 1
    // terms hold the first line. The width always counts 16 columns, even when there are fewer
    // records.
    const std::uint64_t rows = (count + records_per_row - 1) / records_per_row;
    const std::uint64_t last_code = font_table_first_code + count - 1;
    SheetLayout sheet;
    // Enough digits for the largest code, so every row label has the same width: a last code of
    // 0x7f needs 2, 0x100 needs 3, and 0x1000 needs 4.
    sheet.label_digits = last_code > 0xfff ? 4 : last_code > 0xff ? 3 : 2;
    sheet.box_width = std::max<std::uint32_t>(m.glyph_width, digit_width);
    sheet.box_height = std::max<std::uint32_t>(m.glyph_height, digit_height);
    sheet.grid_left = sheet.label_digits * (digit_width + 1) + 1;
    sheet.grid_top = digit_height + 2;
    sheet.width = sheet.grid_left + 1 + records_per_row * (sheet.box_width + 1);
    sheet.height = sheet.grid_top + 1 + rows * (sheet.box_height + 1);
    return sheet;
}

}  // namespace

std::string font_sheet_size_problem(const FontTableContents& table, std::uint32_t scale, const CanvasLimits& limits) {
    const SheetLayout sheet = sheet_layout(table);
    // The products are formed in 64 bits, because SheetLayout's width and height are 64-bit.
    return preview_size_problem(sheet.width * scale, sheet.height * scale, scale, limits);
}

Canvas font_sheet(const FontTableContents& table) {
    const FontMetrics& m = table.metrics;
    const std::size_t count = table.record_count();
    const auto [label_digits, box_width, box_height, grid_left, grid_top, width, height] = sheet_layout(table);
    // Width and height are narrowed to 32 bits here; the size is meant to have passed
    // font_sheet_size_problem before the sheet is drawn.
    Canvas canvas = canvas_filled(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height), white);

    for (std::uint32_t column = 0; column < records_per_row; ++column) {
        // Column labels go on row 0, each at the left edge of its column's box, one pixel right of
        // that column's grid line.
        draw_digit(canvas, grid_left + 1 + column * (box_width + 1), 0, column);
    }
    // Grid lines, then every box: the row's code at its left, the box in the
    // spacing colour past the glyph's advance width and outside the glyph.
    for (std::uint32_t y = grid_top; y < canvas.height; ++y) {
        for (std::uint32_t x = grid_left; x < canvas.width; ++x) {
            // A pixel is on a grid line when its offset from the grid's corner is a multiple of
            // the box size plus one: with 8-pixel boxes, lines fall at offsets 0, 9, 18 and so on,
            // in both directions.
            if ((x - grid_left) % (box_width + 1) == 0 || (y - grid_top) % (box_height + 1) == 0) {
                canvas_set(canvas, x, y, grid_colour);
            }
        }
    }
    for (std::size_t index = 0; index < count; ++index) {
        const auto column = static_cast<std::uint32_t>(index % records_per_row);
        const auto row = static_cast<std::uint32_t>(index / records_per_row);
        const std::uint32_t left = grid_left + 1 + column * (box_width + 1);
        const std::uint32_t top = grid_top + 1 + row * (box_height + 1);
        if (column == 0) {
            // Only a row's first record draws the label, at the row's top, with that record's
            // code: row 2 is labelled font_table_first_code + 32.
            draw_number(canvas, 0, top, font_table_first_code + static_cast<std::uint32_t>(index), label_digits);
        }
        // The record's first byte is its advance width. A box column at or past it is painted in
        // the spacing colour, and so is any part of the box beyond the glyph's own size when the
        // box was widened to fit a label.
        const std::uint8_t advance = table.record(index)[0];
        for (std::uint32_t y = 0; y < box_height; ++y) {
            for (std::uint32_t x = 0; x < box_width; ++x) {
                if (x >= advance || x >= m.glyph_width || y >= m.glyph_height) {
                    canvas_set(canvas, left + x, top + y, spacing_colour);
                }
            }
        }
        // The glyph is drawn after the spacing colour, so any ink past the advance width stays
        // black over the grey.
        draw_glyph(canvas, table, index, left, top);
    }
    return canvas;
}

bool font_text_line(const FontTableContents& table, std::string_view text, std::uint32_t scale,
                    const CanvasLimits& limits, Canvas& canvas, std::string& problem) {
    // The characters as codes: UTF-8 decoded through UTF-16 (a surrogate pair
    // joined again); a byte that starts no UTF-8 sequence becomes U+FFFD.
    const std::u16string units = utf16_from_utf8(text);
    std::vector<std::uint32_t> codes;
    for (std::size_t i = 0; i < units.size(); ++i) {
        std::uint32_t code = units[i];
        if (code >= 0xd800 && code <= 0xdbff && i + 1 < units.size()) {
            // A high surrogate takes the next unit as its low half: D83D DE00 gives 0x10000 +
            // (0x3D << 10) + 0x200 = 0x1F600. A high surrogate in the last unit stays a code of
            // its own.
            code = 0x10000 + ((code - 0xd800) << 10) + (std::uint32_t{units[++i]} - 0xdc00);
        }
        codes.push_back(code);
    }
    std::uint64_t width = 0;
    for (const std::uint32_t code : codes) {
        // Every code is checked before anything is allocated or drawn, so one missing record fails
        // the whole line. The subtraction is reached only when the code is not below the first
        // code.
        if (code < font_table_first_code || code - font_table_first_code >= table.record_count()) {
            char name[16];
            // Four hex digits within U+FFFF and six beyond it: 0x41 gives U+0041, and 0x1F600
            // gives U+01F600.
            std::snprintf(name, sizeof name, code < 0x10000 ? "U+%04X" : "U+%06X", code);
            problem = "the table has no record for " + std::string(name) + " in the text (it has " +
                      font_table_codes(table) + ")";
            return false;
        }
        width += table.record(code - font_table_first_code)[0];
    }
    // A zero sum of advances or a zero glyph height would give an empty canvas, so the line is
    // refused with both numbers in the message.
    if (width == 0 || table.metrics.glyph_height == 0) {
        problem = "the text draws nothing: its advance widths add up to " + std::to_string(width) + " and glyphs are " +
                  std::to_string(table.metrics.glyph_height) + " pixels high";
        return false;
    }
    // Within the limits, and so far below 2^32 pixels wide: no output takes more.
    problem = preview_size_problem(width * scale, std::uint64_t{table.metrics.glyph_height} * scale, scale, limits);
    if (!problem.empty()) return false;
    canvas = canvas_filled(static_cast<std::uint32_t>(width), table.metrics.glyph_height, white);
    // The pen moves by each record's advance, so a glyph wider than its advance overlaps the next
    // one. Ink of the last glyph past the total width is clipped by canvas_set.
    std::uint64_t pen = 0;
    for (const std::uint32_t code : codes) {
        const std::size_t index = code - font_table_first_code;
        draw_glyph(canvas, table, index, pen, 0);
        pen += table.record(index)[0];
    }
    return true;
}

// Both ends are given in decimal and then in hexadecimal; the upper end is font_table_first_code +
// count - 1.
std::string font_table_codes(const FontTableContents& table) {
    const std::size_t count = table.record_count();
    return "codes " + std::to_string(font_table_first_code) + " to " +
           std::to_string(font_table_first_code + count - 1) + ", " + hex(font_table_first_code) + " to " +
           hex(static_cast<std::uint32_t>(font_table_first_code + count - 1));
}
