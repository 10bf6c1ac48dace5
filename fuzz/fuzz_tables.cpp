// Both table readers on arbitrary text, and the previews drawn from what
// they accept.
//
// Besides the sanitizers' own findings, a result that breaks one of these
// rules is a finding:
// - a text is accepted exactly as the writers would write what was read from
//   it: writing it again gives the text back, line ends apart (a CRLF may
//   stand for a line feed);
// - a refusal names a line of the text and gives a reason;
// - a preview of an accepted table is as large as its table says.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "bmp/bmp.h"
#include "font/font_table.h"
#include "fuzz_check.h"
#include "image/bmp_image_table.h"
#include "image/image_table.h"
#include "io/text_output.h"
#include "preview/font_preview.h"
#include "preview/image_preview.h"
#include "preview/png_writer.h"

namespace {

// Whether `text` is `written` with some of its line feeds as CRLF.
bool same_but_line_ends(std::string_view written, std::string_view text) {
    std::size_t at = 0;
    for (const char c : written) {
        if (c == '\n' && at + 1 < text.size() && text[at] == '\r' && text[at + 1] == '\n') ++at;
        if (at == text.size() || text[at] != c) return false;
        ++at;
    }
    return at == text.size();
}

void check_refusal(std::string_view text, const TableError& error) {
    const std::size_t lines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
    fuzz_check(error.line >= 1 && error.line <= lines && !error.reason.empty(), "a refusal names a line and a reason");
}

void check_font(std::string_view text) {
    FontTableContents table;
    TableError error;
    if (!read_font_table(text, table, error)) return check_refusal(text, error);
    PackedFont font;
    font.layout.metrics = table.metrics;
    font.glyphs = table.records;
    std::string written;
    TextOutput out = text_output_open(string_sink(written), std::size_t{1} << 12);
    write_font_table(font, table.name, out);
    fuzz_check(text_output_flush(out), "writing to memory succeeds");
    fuzz_check(same_but_line_ends(written, text), "an accepted font table is what the writer writes");

    const Canvas sheet = font_sheet(table);
    fuzz_check(sheet.pixels.size() == std::size_t{3} * sheet.width * sheet.height && sheet.width > 0,
               "the sheet is drawn whole");
    Canvas line;
    std::string problem;
    if (font_text_line(table, text.substr(0, 16), 1, png_preview_limits, line, problem)) {
        fuzz_check(line.height == table.metrics.glyph_height, "a line of text is a glyph high");
    } else {
        fuzz_check(!problem.empty(), "a line that cannot be drawn says why");
    }
}

void check_image(std::string_view text) {
    ImageTableContents table;
    TableError error;
    if (!read_image_table(text, table, error)) return check_refusal(text, error);
    // The picture again, each channel at the 8 bits the writer reduces to the same 6.
    BmpImagePtr image(bmp_new(std::max(table.width, 1u), std::max(table.height, 1u), 24));
    fuzz_check(image != nullptr, "a picture of the table's size can be made");
    image->width = table.width;
    image->height = table.height;
    for (std::uint32_t y = 0; y < table.height; ++y) {
        for (std::uint32_t x = 0; x < table.width; ++x) {
            const std::size_t at = 3 * (std::size_t{y} * table.width + x);
            bmp_put_pixel_rgb(image.get(), x, y, static_cast<std::uint8_t>(table.values[at] << 2),
                              static_cast<std::uint8_t>(table.values[at + 1] << 2),
                              static_cast<std::uint8_t>(table.values[at + 2] << 2));
        }
    }
    std::string written;
    TextOutput out = text_output_open(string_sink(written), std::size_t{1} << 12);
    fuzz_check(write_image_table(*image, table.name, out) && text_output_flush(out), "the table is written again");
    fuzz_check(same_but_line_ends(written, text), "an accepted image table is what the writer writes");
    const Canvas picture = image_picture(table);
    fuzz_check(picture.pixels.size() == std::size_t{3} * table.width * table.height, "the picture is drawn whole");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    check_font(text);
    check_image(text);
    return 0;
}
