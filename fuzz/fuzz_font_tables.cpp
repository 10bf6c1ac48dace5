// The two font writers on arbitrary table figures and records, each text read
// back by an independent parser (tests/models).
//
// The input is the nine figures a packed font's table header states (glyph
// size, smallest and largest width, bytes per glyph, table size), the first
// character, a block size, and then record bytes; the records are as many
// whole records as the bytes hold. Besides the sanitizers' own findings, a
// result that breaks one of these rules is a finding:
// - the font table text parses back to exactly the header and the records;
// - the C-array text parses back to the header numbers and every record, each
//   labelled with its code;
// - neither text depends on the writer's block size.
#include <cstdint>
#include <span>
#include <string>

#include "font/c_array.h"
#include "font/font_table.h"
#include "fuzz_check.h"
#include "io/text_output.h"
#include "models.h"

namespace {

constexpr std::size_t fixed_bytes = 10;
// Smaller than the jobs' megabyte, whose allocation would be most of the time.
constexpr std::size_t big_block = std::size_t{1} << 12;

std::string format(FontWriter writer, const PackedFont& font, std::size_t block_size) {
    std::string text;
    TextOutput out = text_output_open(string_sink(text), block_size);
    writer(font, "fuzz", out);
    fuzz_check(text_output_flush(out), "writing to memory succeeds");
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < fixed_bytes) return 0;
    PackedFont font;
    FontMetrics& metrics = font.layout.metrics;
    metrics.glyph_width = data[0];
    metrics.glyph_height = data[1];
    metrics.min_width = data[2];
    metrics.max_width = data[3];
    // A record holds at least one byte, the advance width.
    metrics.bytes_per_glyph = static_cast<std::uint16_t>(std::max(1, data[4] | (data[5] & 0x7f) << 8));
    metrics.table_size = static_cast<std::uint16_t>(data[6] << 8 | data[7]);
    font.layout.header.first_char = data[8];
    const std::size_t small_block = 1 + data[9] % 61;
    const std::size_t record_size = metrics.bytes_per_glyph;
    const std::size_t records = (size - fixed_bytes) / record_size;
    font.glyphs.assign(data + fixed_bytes, data + fixed_bytes + records * record_size);
    font.layout.record_count = static_cast<std::uint32_t>(records);

    const std::string table = format(write_font_table, font, big_block);
    const auto table_bytes = model::parse_font_table(table, "fuzz");
    fuzz_check(table_bytes.has_value(), "the font table parses");
    const std::array<std::uint8_t, 9> header = font_table_header(metrics);
    fuzz_check(table_bytes->size() == 9 + font.glyphs.size() &&
                   std::equal(header.begin(), header.end(), table_bytes->begin()) &&
                   std::equal(font.glyphs.begin(), font.glyphs.end(), table_bytes->begin() + 9),
               "the font table holds the header and the records");
    fuzz_check(format(write_font_table, font, small_block) == table, "the block size changes nothing");

    const std::string array = format(write_font_c_array, font, big_block);
    const auto reading = model::parse_c_array(array, "fuzz", font.layout.header.first_char);
    fuzz_check(reading.has_value(), "the C array parses");
    fuzz_check(reading->header == std::vector<std::uint32_t>{header[0], header[1], header[2], header[3],
                                                             metrics.bytes_per_glyph, header[6], header[7], header[8]},
               "the C array's first line is the header");
    fuzz_check(reading->records.size() == records, "one line per record");
    for (std::size_t i = 0; i < records; ++i) {
        fuzz_check(std::equal(reading->records[i].begin(), reading->records[i].end(),
                              font.glyphs.begin() + static_cast<std::ptrdiff_t>(i * record_size)),
                   "each line holds its record");
    }
    fuzz_check(format(write_font_c_array, font, small_block) == array, "the block size changes nothing");
    return 0;
}
