// The image table: its writer, which takes a picture's rows as they come and
// formats every channel from a table of words, then its reader.
#include "image/image_table.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <new>

namespace {

constexpr std::string_view continuation = table_continuation;
constexpr std::uint32_t pixels_per_line = image_table_pixels_per_line;

// The word whose bytes in memory are `text`, in order.
constexpr std::uint32_t word_of(const std::array<char, 4>& text) {
    std::uint32_t word = 0;
    for (std::uint32_t i = 0; i < 4; ++i) {
        const std::uint32_t byte = static_cast<unsigned char>(text[i]);
        word |= std::endian::native == std::endian::little ? byte << (8 * i) : byte << (8 * (3 - i));
    }
    return word;
}

// ",0" to ",63" for every 8-bit channel value (the value shifted right by
// two), each as one 32-bit word holding the text in its first bytes, and
// beside it the text's length. A channel costs a load and a store of the
// whole word and the cursor moving on by the length (an add from memory);
// the bytes stored past the text are overwritten by what follows or lie past
// the end of the output.
constexpr std::array<std::uint32_t, 256> channel_words = [] {
    std::array<std::uint32_t, 256> words{};
    for (std::size_t channel = 0; channel < 256; ++channel) {
        const auto value = static_cast<char>(channel >> 2);
        const std::array<char, 4> text =
            value < 10 ? std::array<char, 4>{',', char('0' + value), 0, 0}
                       : std::array<char, 4>{',', char('0' + value / 10), char('0' + value % 10), 0};
        words[channel] = word_of(text);
    }
    return words;
}();

constexpr std::array<std::size_t, 256> channel_lengths = [] {
    std::array<std::size_t, 256> lengths{};
    for (std::size_t channel = 0; channel < 256; ++channel) lengths[channel] = channel >> 2 < 10 ? 2 : 3;
    return lengths;
}();

inline char* put_channel(char* cursor, std::uint8_t channel) {
    std::memcpy(cursor, &channel_words[channel], sizeof(std::uint32_t));
    return cursor + channel_lengths[channel];
}

// `count` pixels from `pixel` on: red, green and blue of each, stored in
// `order`. With a constant count (a whole line) the loop unrolls.
template <ChannelOrder order>
inline char* put_pixels(char* cursor, const std::uint8_t* pixel, std::uint32_t count) {
    constexpr std::size_t red = order == ChannelOrder::Rgb ? 0 : 2;
    constexpr std::size_t blue = 2 - red;
    for (std::uint32_t i = 0; i < count; ++i, pixel += 3) {
        cursor = put_channel(cursor, pixel[red]);
        cursor = put_channel(cursor, pixel[1]);
        cursor = put_channel(cursor, pixel[blue]);
    }
    return cursor;
}

// Every pair of 8-bit channels as the text of both (",0,0" to ",63,63", at
// most 6 bytes) in one 64-bit word, indexed by the two bytes as they lie in
// memory, and beside it the text's length. A whole line of an RGB picture is
// 18 channels in a row, so it goes two channels at a time: a 16-bit load, a
// load and a store of the word and an add from memory, where one channel at
// a time costs twice that. The tables take 1 MiB and about a million
// instructions to fill, so only large pictures use them (by_pairs).
struct PairTables {
    std::array<std::uint64_t, 65536> words;
    std::array<std::size_t, 65536> lengths;
};

// In the program's static storage, as the other tables are, but filled on
// first use: a page of it is only touched by a picture that needs it.
PairTables pair_table_storage;

const PairTables& pair_tables() {
    static const bool filled = [] {
        for (std::uint32_t first = 0; first < 256; ++first) {
            for (std::uint32_t second = 0; second < 256; ++second) {
                const std::array<std::uint8_t, 2> bytes = {static_cast<std::uint8_t>(first),
                                                           static_cast<std::uint8_t>(second)};
                std::uint16_t index = 0;
                std::memcpy(&index, bytes.data(), sizeof index);
                std::array<char, 8> text{};
                std::memcpy(text.data(), &channel_words[first], sizeof(std::uint32_t));
                std::memcpy(text.data() + channel_lengths[first], &channel_words[second], sizeof(std::uint32_t));
                std::memcpy(&pair_table_storage.words[index], text.data(), sizeof(std::uint64_t));
                pair_table_storage.lengths[index] = channel_lengths[first] + channel_lengths[second];
            }
        }
        return true;
    }();
    static_cast<void>(filled);
    return pair_table_storage;
}

// A whole line of an RGB picture, two channels at a time.
inline char* put_line_by_pairs(char* cursor, const std::uint8_t* pixel, const PairTables& pairs) {
    constexpr std::uint32_t channels = 3 * pixels_per_line;
    static_assert(channels % 2 == 0);
    for (std::uint32_t i = 0; i < channels; i += 2) {
        std::uint16_t index = 0;
        std::memcpy(&index, pixel + i, sizeof index);
        std::memcpy(cursor, &pairs.words[index], sizeof(std::uint64_t));
        cursor += pairs.lengths[index];
    }
    return cursor;
}

inline char* put_continuation(char* cursor) {
    std::memcpy(cursor, continuation.data(), continuation.size());
    return cursor + continuation.size();
}

void put_size_byte(TextOutput& out, std::uint32_t value, bool first) {
    if (!first) text_output_put(out, ",");
    text_output_put_decimal(out, value & 0xff);
}

}  // namespace

bool image_table_in_flash(std::uint32_t width, std::uint32_t height) {
    constexpr std::uint64_t plain_limit = 15000;
    return std::uint64_t{3} * width * height > plain_limit;
}

ImageTableWriter image_table_begin(TextOutput& out, std::uint32_t width, std::uint32_t height,
                                   std::string_view constant_name) {
    text_output_put(out, image_table_opening);
    if (image_table_in_flash(width, height)) text_output_put(out, image_table_flash);
    text_output_put(out, constant_name);
    text_output_put(out, image_table_size_opening);
    put_size_byte(out, height >> 8, true);
    put_size_byte(out, height, false);
    put_size_byte(out, width >> 8, false);
    put_size_byte(out, width, false);
    text_output_put(out, continuation);
    // Filling the pair tables costs about as much as two channels at a time
    // save on 200,000 pixels: from a million pixels on they pay.
    constexpr std::uint64_t pairs_from_pixels = std::uint64_t{1} << 20;
    return ImageTableWriter{&out, width, 0, std::uint64_t{width} * height >= pairs_from_pixels};
}

template <ChannelOrder order>
bool image_table_put_row(ImageTableWriter& table, std::span<const std::uint8_t> row) {
    // A line break follows every 6th pixel of the whole picture, not of the
    // row, so each row is written as the end of the line the previous row
    // left open, whole lines, and the start of the next line. Room for a row:
    // at most 9 bytes a pixel, a line break every 6 pixels and one more, and
    // the bytes a word stores past its text (up to 4 for a pair).
    const std::uint32_t width = table.width;
    if (row.size() < std::size_t{3} * width) return false;
    const std::size_t row_text_limit =
        std::size_t{width} * 9 + (width / pixels_per_line + 2) * continuation.size() + sizeof(std::uint64_t);
    const std::uint8_t* pixel = row.data();
    std::uint32_t left = width;
    std::uint32_t& line_pixels = table.line_pixels;
    char* cursor = text_output_reserve(*table.out, row_text_limit);
    if (line_pixels != 0) {
        const std::uint32_t count = std::min(left, pixels_per_line - line_pixels);
        cursor = put_pixels<order>(cursor, pixel, count);
        pixel += 3 * count;
        left -= count;
        line_pixels += count;
        if (line_pixels == pixels_per_line) {
            cursor = put_continuation(cursor);
            line_pixels = 0;
        }
    }
    if constexpr (order == ChannelOrder::Rgb) {
        if (table.by_pairs) {
            const PairTables& pairs = pair_tables();
            for (; left >= pixels_per_line; left -= pixels_per_line, pixel += 3 * pixels_per_line) {
                cursor = put_continuation(put_line_by_pairs(cursor, pixel, pairs));
            }
        }
    }
    for (; left >= pixels_per_line; left -= pixels_per_line, pixel += 3 * pixels_per_line) {
        cursor = put_continuation(put_pixels<order>(cursor, pixel, pixels_per_line));
    }
    if (left != 0) {
        cursor = put_pixels<order>(cursor, pixel, left);
        line_pixels = left;
    }
    text_output_advance(*table.out, cursor);
    return true;
}

template bool image_table_put_row<ChannelOrder::Bgr>(ImageTableWriter&, std::span<const std::uint8_t>);
template bool image_table_put_row<ChannelOrder::Rgb>(ImageTableWriter&, std::span<const std::uint8_t>);

void image_table_end(ImageTableWriter& table) {
    text_output_put(*table.out, image_table_closing);
}

// The reader.

namespace {

// The four size bytes: height high and low, width high and low.
bool take_size(TableText& text, ImageTableContents& table, TableError& error) {
    std::uint32_t bytes[4] = {};
    for (std::size_t i = 0; i < 4; ++i) {
        if (i > 0 && !take(text, ","))
            return refuse(text, error, "expected 4 size values, but found " + next_bytes(text));
        if (!take_decimal(text, bytes[i], 9)) {
            return refuse(text, error, "expected a size value, but found " + next_bytes(text));
        }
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
    if (!take(text, image_table_opening)) {
        return refuse(text, error, "not an image table: it does not begin with an empty line and \"constant \"");
    }
    TableError size_error;
    for (std::size_t end = text.text.find(image_table_size_opening, text.at); end != std::string_view::npos;
         end = text.text.find(image_table_size_opening, end + 1)) {
        TableText after = text;
        after.at = end + image_table_size_opening.size();
        after.line += static_cast<std::size_t>(std::count(text.text.begin() + static_cast<std::ptrdiff_t>(text.at),
                                                          text.text.begin() + static_cast<std::ptrdiff_t>(end), '\n'));
        if (!take_size(after, table, size_error) || !take(after, table_continuation)) continue;
        std::string_view name = text.text.substr(text.at, end - text.at);
        table.flash = image_table_in_flash(table.width, table.height);
        if (table.flash) {
            if (!name.starts_with(image_table_flash)) {
                return refuse(after, error,
                              "a picture of " + std::to_string(table.width) + " x " + std::to_string(table.height) +
                                  " pixels is written as \"constant flash\"");
            }
            name.remove_prefix(image_table_flash.size());
        }
        table.name.assign(name);
        text = after;
        return true;
    }
    if (size_error.line != 0) {
        error = size_error;
        return false;
    }
    return refuse(text, error, "the constant's name is not followed by \"$ { \" and the picture's size");
}

bool take_value(TableText& text, std::vector<std::uint8_t>& values, TableError& error) {
    if (!take(text, ",")) {
        if (text.at == text.text.size()) return refuse(text, error, "the table ends before its last pixel");
        return refuse(text, error, "expected a channel value, but found " + next_bytes(text));
    }
    std::uint32_t value = 0;
    if (!take_decimal(text, value, 9)) {
        return refuse(text, error, "expected a channel value, but found " + next_bytes(text));
    }
    if (value > 63) return refuse(text, error, "value " + std::to_string(value) + " is not a 6-bit channel value");
    values.push_back(static_cast<std::uint8_t>(value));
    return true;
}

}  // namespace

bool is_image_table_text(std::string_view text) {
    return text.starts_with("\n") || text.starts_with("\r\n");
}

bool read_image_table(std::string_view source, ImageTableContents& table, TableError& error) {
    TableText text{source};
    table = ImageTableContents{};
    if (!take_opening(text, table, error)) return false;

    // Each value takes at least two bytes of text: a claim the text cannot
    // hold is refused before anything is allocated for it.
    const std::uint64_t count = std::uint64_t{3} * table.width * table.height;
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
    for (std::uint64_t pixel = 1; pixel <= pixels; ++pixel) {
        for (int channel = 0; channel < 3; ++channel) {
            if (!take_value(text, table.values, error)) return false;
        }
        if (pixel % image_table_pixels_per_line == 0 && !take(text, table_continuation)) {
            return refuse(text, error, "expected \" \\\" after 6 pixels, but found " + next_bytes(text));
        }
    }
    if (!take(text, image_table_closing)) {
        if (looks_at(text, ",")) return refuse(text, error, "more values than the picture's size calls for");
        return refuse(text, error, "expected the closing \" }\", but found " + next_bytes(text));
    }
    if (text.at != text.text.size()) return refuse(text, error, "text follows the closing \" }\"");
    return true;
}
