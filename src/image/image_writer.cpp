/*
 * Writes a 24-bit BMP as the image table text that the table reader parses: a blank line,
 * "constant " or "constant flash ", the name, "$ { ", the four size bytes, then every pixel's red,
 * green and blue as ",0" to ",63", a continuation after every sixth pixel, and " }".
 * write_image_table writes each row straight into space reserved from TextOutput and commits only
 * the bytes it used. convert_bmp_to_bas loads name.bmp, checks its depth and size, and commits
 * name.bas only after the text has flushed.
 */
#include "image/image_writer.h"

#include <array>
#include <cstring>
#include <string>

#include "console.h"
#include "file_io.h"

namespace {

constexpr std::string_view continuation = " \\\n";
constexpr std::uint32_t pixels_per_line = 6;

// ",0" to ",63" for every 8-bit channel value: the value shifted right by two.
struct ChannelText {
    std::array<char, 4> text;  // copied whole; `size` of it counts
    std::size_t size;
};
// Built at compile time: channel 200 shifts to 50 and gives ",50" with size 3; channel 7 shifts to
// 1 and gives ",1" with size 2.
constexpr std::array<ChannelText, 256> channel_texts = [] {
    std::array<ChannelText, 256> texts{};
    for (std::size_t channel = 0; channel < 256; ++channel) {
        const std::size_t value = channel >> 2;
        texts[channel] = value < 10 ? ChannelText{{',', char('0' + value), 0, 0}, 2}
                                    : ChannelText{{',', char('0' + value / 10), char('0' + value % 10), 0}, 3};
    }
    return texts;
}();

inline char* put_channel(char* cursor, std::uint8_t channel) {
    const ChannelText& item = channel_texts[channel];
    // All four bytes are copied, but the cursor advances only by size. The bytes past the text are
    // overwritten by the next write, or left out by the commit.
    std::memcpy(cursor, item.text.data(), item.text.size());
    return cursor + item.size;
}

// The high byte comes from value >> 8, and the low byte from the mask: a height of 300 gives 1 and
// then 44.
void put_size_byte(TextOutput& out, std::uint32_t value, bool first) {
    if (!first) text_output_put(out, ",");
    text_output_put_decimal(out, value & 0xff);
}

}  // namespace

bool image_table_in_flash(std::uint32_t width, std::uint32_t height) {
    // Counted in values, three per pixel: 100 x 50 gives exactly 15000 and stays plain, while 100
    // x 51 gives 15300 and goes to flash.
    constexpr std::uint64_t plain_limit = 15000;
    return std::uint64_t{3} * width * height > plain_limit;
}

void write_image_table(const BmpImage& image, std::string_view constant_name, TextOutput& out) {
    const std::uint32_t width = image.width;
    const std::uint32_t height = image.height;
    text_output_put(out, image_table_in_flash(width, height) ? "\nconstant flash " : "\nconstant ");
    text_output_put(out, constant_name);
    text_output_put(out, "$ { ");
    put_size_byte(out, height >> 8, true);
    put_size_byte(out, height, false);
    put_size_byte(out, width >> 8, false);
    put_size_byte(out, width, false);
    text_output_put(out, continuation);

    // Rows from the top, walked directly; a line break after every 6th pixel
    // of the whole picture, not of the row.
    const std::size_t row_text_limit = std::size_t{width} * 9 + (width / pixels_per_line + 1) * continuation.size();
    std::uint32_t line_pixels = 0;
    for (std::uint32_t y = 0; y < height; ++y) {
        const std::uint8_t* pixel = bmp_row(&image, y).data();
        char* cursor = text_output_reserve(out, row_text_limit);
        for (std::uint32_t x = 0; x < width; ++x, pixel += 3) {
            cursor = put_channel(cursor, pixel[2]);  // stored blue, green, red
            cursor = put_channel(cursor, pixel[1]);
            cursor = put_channel(cursor, pixel[0]);
            if (++line_pixels == pixels_per_line) {
                std::memcpy(cursor, continuation.data(), continuation.size());
                cursor += continuation.size();
                line_pixels = 0;
            }
        }
        text_output_commit(out, cursor);
    }
    text_output_put(out, " }\n");
}

int convert_bmp_to_bas(std::string_view name) {
    const std::string input_path = std::string(name) + ".bmp";
    const BmpImagePtr image(bmp_load(input_path.c_str()));
    if (!image) {
        print_diagnostic("\nCant open file ", input_path);
        return image_job_failed;
    }
    // Only 24-bit pictures are accepted, because the row walk steps three bytes per pixel.
    if (bmp_bits_per_pixel(image.get()) != 24) {
        print_diagnostic("\nColour depth is not 24!");
        return image_job_failed;
    }
    if (bmp_width(image.get()) > image_table_max_side || bmp_height(image.get()) > image_table_max_side) {
        print_diagnostic("\nImage too large for the table ", input_path);
        return image_job_failed;
    }

    const std::string output_path = std::string(name) + ".bas";
    ReplacingFile output;
    if (!replacing_file_open(output, path_from_name(output_path))) {
        print_diagnostic("\nCant open file ", output_path);
        return image_job_failed;
    }
    TextOutput out = text_output_open(replacing_file_sink(output));
    write_image_table(*image, name, out);
    // Commits the replacement only if every byte flushed; a flush failure skips the commit.
    if (!text_output_flush(out) || !replacing_file_commit(output)) {
        print_diagnostic("\nCant write file ", output_path);
        return image_job_failed;
    }
    return image_job_ok;
}
