// The font pipeline from arbitrary bytes: read, check, pack, then both font
// writers to memory.
//
// Besides the sanitizers' own findings, a result that breaks one of these
// rules is a finding:
// - a font is either packed or refused as invalid (the memory results cannot
//   happen for inputs of this size);
// - the records hold record_count x bytes_per_glyph bytes;
// - each writer's text is closed and holds one value per table byte;
// - the text does not depend on the writer's block size.
#include <algorithm>
#include <cstdint>
#include <span>
#include <string>

#include "font/font_writers.h"
#include "font/packed_font.h"
#include "fuzz_check.h"
#include "text_output.h"

namespace {

constexpr std::size_t fuzz_block = std::size_t{1} << 16;

using Formatter = void (*)(const PackedFont&, std::string_view, TextOutput&);

std::string format(Formatter formatter, const PackedFont& font, std::size_t block_size) {
    std::string text;
    TextOutput out = text_output_open(string_sink(text), block_size);
    formatter(font, "fuzz", out);
    fuzz_check(text_output_flush(out), "writing to memory succeeds");
    return text;
}

std::size_t count_of(const std::string& text, std::string_view item) {
    std::size_t count = 0;
    for (std::size_t at = text.find(item); at != std::string::npos; at = text.find(item, at + item.size())) ++count;
    return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    PackedFont font;
    const FontJobResult result = pack_font(std::span<const std::uint8_t>(data, size), font);
    if (result != font_job_ok) {
        fuzz_check(result == font_job_invalid_font, "a font is packed or refused as invalid");
        return 0;
    }
    fuzz_check(font.packed_count < font.record_count, "a closing record follows the packed ones");
    fuzz_check(font.glyphs.size() == std::size_t{font.record_count} * font.metrics.bytes_per_glyph,
               "record_count records of bytes_per_glyph bytes");

    // Blocks smaller than the jobs' megabyte: allocating and clearing a
    // megabyte per writing would be most of the fuzzer's time. A small block,
    // changing with the input, moves every block boundary. The
    // second writing is skipped for long tables (cells of thousands of
    // pixels), where it would only slow the fuzzer down.
    const std::size_t small_block = 1 + size % 61;
    const bool compare_blocks = font.glyphs.size() <= 16384;

    const std::string table = format(write_font_table, font, fuzz_block);
    fuzz_check(table.starts_with("// KL_UNIT2 type font file\nconstant fuzz$ { ") && table.ends_with("00 }\n "),
               "the font table is closed");
    // Every value but the closing one is written 0x..; no other text holds an x.
    fuzz_check(static_cast<std::size_t>(std::count(table.begin(), table.end(), 'x')) == 4 + 9 + font.glyphs.size(),
               "one value per table byte");
    fuzz_check(!compare_blocks || format(write_font_table, font, small_block) == table,
               "the block size changes nothing");

    const std::string array = format(write_font_c_array, font, fuzz_block);
    fuzz_check(array.starts_with("\nconst unsigned char fuzz[] =\n{\n") && array.ends_with("00\n };\n"),
               "the C array is closed");
    fuzz_check(count_of(array, " /& ") == font.record_count, "one labelled line per record");
    fuzz_check(!compare_blocks || format(write_font_c_array, font, small_block) == array,
               "the block size changes nothing");
    return 0;
}
