// Packing a BFF font from arbitrary bytes, checked against packing pixel by
// pixel (tests/models).
//
// Besides the sanitizers' own findings, a result that breaks one of these
// rules is a finding:
// - a font is packed exactly when the plain reading finds it valid, and is
//   otherwise refused as invalid (the memory results cannot happen for inputs
//   of this size);
// - the nine-byte table header is the one the header's figures give;
// - every packed record is the one packing pixel by pixel gives, and the
//   records after them, up to record_count, are zero.
#include <algorithm>
#include <cstdint>
#include <span>

#include "font/font_table.h"
#include "font/glyph_packer.h"
#include "fuzz_check.h"
#include "models.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> file(data, size);
    PackedFont font;
    const PackResult result = pack_font(file, font);
    const model::FontReading reading = model::pack_font(file);
    if (result != PackResult::Packed) {
        fuzz_check(result == PackResult::InvalidFont, "a font is packed or refused as invalid");
        fuzz_check(!reading.valid, "a refused font is one the plain reading refuses");
        return 0;
    }
    fuzz_check(reading.valid, "a packed font is one the plain reading accepts");
    const FontLayout& layout = font.layout;
    fuzz_check(font_table_header(layout.metrics) == reading.table_header, "the table header is the header's figures");
    fuzz_check(layout.packed.count == reading.packed && layout.metrics.bytes_per_glyph == reading.record_size,
               "the packed codes are the plain reading's");
    fuzz_check(layout.packed.count < layout.record_count, "a closing record follows the packed ones");
    fuzz_check(font.glyphs.size() == std::size_t{layout.record_count} * reading.record_size,
               "record_count records of bytes_per_glyph bytes");
    const std::span<const std::uint8_t> glyphs(font.glyphs);
    fuzz_check(std::ranges::equal(glyphs.first(reading.records.size()), reading.records),
               "every record is the one packing pixel by pixel gives");
    fuzz_check(std::ranges::all_of(glyphs.subspan(reading.records.size()), [](std::uint8_t b) { return b == 0; }),
               "the records after the packed ones are zero");
    return 0;
}
