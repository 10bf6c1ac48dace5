/*
 * Parses an image table's text back into its name, size, flash flag and 6-bit channel values,
 * accepting only the layout the writer produces. read_image_table clears the table, then
 * take_opening consumes the blank line, "constant ", the name and the four size bytes. The value
 * count is then checked against the text left before any space is reserved. take_value reads three
 * comma-led values per pixel, with a continuation after every sixth pixel, and the closing " }"
 * must end the text. Every helper advances the same TableText cursor and reports failures through
 * refuse into the one TableError.
 */
#include "image/image_table_reader.h"

#include <algorithm>
#include <new>

#include "image/image_table.h"

namespace {

constexpr std::string_view continuation = " \\\n";
// Must match the writer's count: the reader expects a continuation after exactly every sixth pixel
// of the whole picture.
constexpr std::uint32_t pixels_per_line = 6;

// The four size bytes: height high and low, width high and low.
bool take_size(TableText& text, ImageTableContents& table, TableError& error) {
    std::uint32_t bytes[4] = {};
    for (std::size_t i = 0; i < 4; ++i) {
        if (i > 0 && !take(text, ","))
            return refuse(text, error, "expected 4 size values, but found " + next_bytes(text));
        if (!take_decimal(text, bytes[i], 9)) {
            return refuse(text, error, "expected a size value, but found " + next_bytes(text));
        }
        // Each part must fit a byte; a height of 300 arrives as "1,44" and becomes 1 << 8 | 44 =
        // 300.
        if (bytes[i] > 255) return refuse(text, error, "value " + std::to_string(bytes[i]) + " is not a byte");
    }
    table.height = bytes[0] << 8 | bytes[1];
    table.width = bytes[2] << 8 | bytes[3];
    return true;
}

// "constant ", maybe "flash ", the name, "$ { " and the size: the name may
// hold "$ { " itself, so the end of the name is the first one after which a
// size line follows, and whether "flash " is part of the name depends on the
// size.
bool take_opening(TableText& text, ImageTableContents& table, TableError& error) {
    if (!take(text, "\nconstant ")) {
        return refuse(text, error, "not an image table: it does not begin with an empty line and \"constant \"");
    }
    TableError size_error;
    // Tries each "$ { " in turn: for a name "a$ { b", the first one is followed by "b", not a
    // size, so it is skipped and the second is taken.
    for (std::size_t end = text.text.find("$ { ", text.at); end != std::string_view::npos;
         end = text.text.find("$ { ", end + 1)) {
        TableText after = text;
        after.at = end + 4;
        // The newlines skipped inside the name are counted so that errors after it report the
        // right line.
        after.line += static_cast<std::size_t>(std::count(text.text.begin() + static_cast<std::ptrdiff_t>(text.at),
                                                          text.text.begin() + static_cast<std::ptrdiff_t>(end), '\n'));
        if (!take_size(after, table, size_error) || !take(after, continuation)) continue;
        std::string_view name = text.text.substr(text.at, end - text.at);
        // Flash follows from the size, by the rule the writer uses, so "flash " is stripped only
        // when the size calls for it: 100 x 60 gives 18000 values, which is over the limit, so it
        // is flash.
        table.flash = image_table_in_flash(table.width, table.height);
        if (table.flash) {
            if (!name.starts_with("flash ")) {
                return refuse(after, error,
                              "a picture of " + std::to_string(table.width) + " x " + std::to_string(table.height) +
                                  " pixels is written as \"constant flash\"");
            }
            name.remove_prefix(6);
        }
        table.name.assign(name);
        text = after;
        return true;
    }
    // When no candidate worked and some size failed to parse (its line is set), the last such
    // failure is reported instead of the generic message.
    if (size_error.line != 0) {
        error = size_error;
        return false;
    }
    return refuse(text, error, "the constant's name is not followed by \"$ { \" and the picture's size");
}

bool take_value(TableText& text, std::vector<std::uint8_t>& values, TableError& error) {
    if (!take(text, ",")) {
        // A missing comma at the very end of the text means the pixels ran out, reported
        // separately from other stray text.
        if (text.at == text.text.size()) return refuse(text, error, "the table ends before its last pixel");
        return refuse(text, error, "expected a channel value, but found " + next_bytes(text));
    }
    std::uint32_t value = 0;
    if (!take_decimal(text, value, 9)) {
        return refuse(text, error, "expected a channel value, but found " + next_bytes(text));
    }
    // The writer only ever emits 0 to 63, so anything larger cannot come from it.
    if (value > 63) return refuse(text, error, "value " + std::to_string(value) + " is not a 6-bit channel value");
    values.push_back(static_cast<std::uint8_t>(value));
    return true;
}

}  // namespace

bool read_image_table(std::string_view source, ImageTableContents& table, TableError& error) {
    TableText text{source};
    // Cleared first so that nothing from an earlier read stays in the table.
    table = ImageTableContents{};
    if (!take_opening(text, table, error)) return false;

    // Each value takes at least two bytes of text: a claim the text cannot
    // hold is refused before anything is allocated for it.
    const std::uint64_t count = std::uint64_t{3} * table.width * table.height;
    // Each value is at least ",d", two bytes: 100 x 100 gives 30000 values, needing 60000 bytes.
    // Even the largest size, 3 x 65535 x 65535, doubled still fits in 64 bits.
    if (2 * count > text.text.size() - text.at) {
        return refuse(text, error,
                      "the text is too short for the " + std::to_string(count) + " values of a " +
                          std::to_string(table.width) + " x " + std::to_string(table.height) + " picture");
    }
    try {
        table.values.reserve(static_cast<std::size_t>(count));
    } catch (const std::bad_alloc&) {
        return refuse(text, error, "no memory for the picture's values");
    }
    const std::uint64_t pixels = std::uint64_t{table.width} * table.height;
    // Counting from 1 makes pixel % 6 zero right after the 6th, 12th, and so on. When the total is
    // not a multiple of 6, the last line has no continuation before " }".
    for (std::uint64_t pixel = 1; pixel <= pixels; ++pixel) {
        for (int channel = 0; channel < 3; ++channel) {
            if (!take_value(text, table.values, error)) return false;
        }
        if (pixel % pixels_per_line == 0 && !take(text, continuation)) {
            return refuse(text, error, "expected \" \\\" after 6 pixels, but found " + next_bytes(text));
        }
    }
    if (!take(text, " }\n")) {
        // A comma where the closing should be means the text holds more values than the size
        // stated.
        if (looks_at(text, ",")) return refuse(text, error, "more values than the picture's size calls for");
        return refuse(text, error, "expected the closing \" }\", but found " + next_bytes(text));
    }
    if (text.at != text.text.size()) return refuse(text, error, "text follows the closing \" }\"");
    return true;
}
