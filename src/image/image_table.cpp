#include "image/image_table.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

namespace {

constexpr std::string_view continuation = " \\\n";
constexpr std::uint32_t pixels_per_line = 6;

// ",0" to ",63" for every 8-bit channel value (the value shifted right by
// two), each as one 32-bit word holding the text in its first bytes, and
// beside it the text's length. A channel costs a load and a store of the
// whole word and the cursor moving on by the length (an add from memory);
// the bytes stored past the text are overwritten by what follows or lie past
// the end of the output.
// The word whose bytes in memory are `text`, in order.
constexpr std::uint32_t word_of(const std::array<char, 4>& text) {
    std::uint32_t word = 0;
    for (std::uint32_t i = 0; i < 4; ++i) {
        const std::uint32_t byte = static_cast<unsigned char>(text[i]);
        word |= std::endian::native == std::endian::little ? byte << (8 * i) : byte << (8 * (3 - i));
    }
    return word;
}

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

bool write_image_table(const BmpImage& image, std::string_view constant_name, TextOutput& out) {
    if (image.depth != 24) return false;
    ImageTableWriter table = image_table_begin(out, image.width, image.height, constant_name);
    for (std::uint32_t y = 0; y < image.height; ++y) {
        // A record whose buffer does not match it leaves the table cut short.
        if (!image_table_put_row<ChannelOrder::Bgr>(table, bmp_row(&image, y))) return false;
    }
    image_table_end(table);
    return true;
}

ImageTableWriter image_table_begin(TextOutput& out, std::uint32_t width, std::uint32_t height,
                                   std::string_view constant_name) {
    text_output_put(out, image_table_in_flash(width, height) ? "\nconstant flash " : "\nconstant ");
    text_output_put(out, constant_name);
    text_output_put(out, "$ { ");
    put_size_byte(out, height >> 8, true);
    put_size_byte(out, height, false);
    put_size_byte(out, width >> 8, false);
    put_size_byte(out, width, false);
    text_output_put(out, continuation);
    return ImageTableWriter{&out, width, 0};
}

template <ChannelOrder order>
bool image_table_put_row(ImageTableWriter& table, std::span<const std::uint8_t> row) {
    // A line break follows every 6th pixel of the whole picture, not of the
    // row, so each row is written as the end of the line the previous row
    // left open, whole lines, and the start of the next line. Room for a row:
    // at most 9 bytes a pixel, a line break every 6 pixels and one more, and
    // the byte a channel stores past its text.
    const std::uint32_t width = table.width;
    if (row.size() < std::size_t{3} * width) return false;
    const std::size_t row_text_limit = std::size_t{width} * 9 + (width / pixels_per_line + 2) * continuation.size() + 1;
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
    text_output_put(*table.out, " }\n");
}
