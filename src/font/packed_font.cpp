/*
 * Reads a BFF font file and packs it into one-bit glyph records, and builds the nine-byte table
 * header the writers print. read_packed_font reads the header, then only the pixel bytes that
 * packing samples, and hands them to pack_font. pack_font checks the font, works out metrics,
 * packed count and record count, allocates zeroed records and fills them.
 */
#include "font/packed_font.h"

#include <algorithm>
#include <new>

#include "file_io.h"

// Table size rounded up to whole records, or the packed count if larger, plus one closing record:
// table_size 95 and bytes_per_glyph 10 cover 10 records, so 95 packed glyphs give 96.
std::uint32_t font_record_count(const FontMetrics& metrics, std::uint32_t packed_count) {
    const std::uint32_t size = metrics.bytes_per_glyph;
    const std::uint32_t covered = (std::uint32_t{metrics.table_size} + size - 1) / size;
    return std::max(covered, packed_count) + 1;
}

// bytes_per_glyph goes out low byte first, table_size high byte first, and a zero byte closes the
// header.
std::array<std::uint8_t, 9> font_table_header(const FontMetrics& metrics) {
    return {metrics.glyph_width,
            metrics.glyph_height,
            metrics.min_width,
            metrics.max_width,
            static_cast<std::uint8_t>(metrics.bytes_per_glyph & 0xff),
            static_cast<std::uint8_t>(metrics.bytes_per_glyph >> 8),
            static_cast<std::uint8_t>(metrics.table_size >> 8),
            static_cast<std::uint8_t>(metrics.table_size & 0xff),
            0};
}

FontJobResult pack_font(std::span<const std::uint8_t> file, PackedFont& font) {
    std::span<const std::uint8_t> pixel_data;
    if (!read_bff_font(file, font.header, pixel_data) || check_font(font.header, pixel_data.size()) != font_fits) {
        return font_job_invalid_font;
    }
    font.metrics = font_metrics(font.header);
    font.packed_count = packed_glyph_range(font.header, font.metrics).count;
    font.record_count = font_record_count(font.metrics, font.packed_count);
    try {
        font.glyphs.assign(std::size_t{font.record_count} * font.metrics.bytes_per_glyph, 0);
    } catch (const std::bad_alloc&) {
        return font_job_no_glyph_memory;
    }
    // A filled count other than packed_count is reported as an invalid font.
    const int packed = pack_glyphs(font.header, font.metrics, pixel_data, font.glyphs);
    return packed == static_cast<int>(font.packed_count) ? font_job_ok : font_job_invalid_font;
}

FontJobResult read_packed_font(const std::filesystem::path& path, PackedFont& font) {
    const FilePtr file = open_file(path, "rb");
    if (!file) return font_job_cannot_open;
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    // When file_size fails, the expected size is taken as 65,536 bytes.
    const std::uint64_t expected = error ? std::uint64_t{1} << 16 : size;

    // The header, then only the pixel bytes that packing reads: a file longer
    // than its picture, or a source that never ends, costs no more than that.
    ByteBuffer bytes;
    ReadFileResult read = read_file_bytes(file.get(), bytes, bff_header_size, bff_header_size);
    if (read == read_file_ok && bytes.size() == bff_header_size) {
        BffHeader header;
        std::span<const std::uint8_t> no_pixels;
        read_bff_font(bytes, header, no_pixels);
        const std::uint64_t needed = sampled_pixel_bytes(header);
        // The last argument is capped at what the file still holds past the header, as far as its
        // size is known.
        read =
            read_file_bytes(file.get(), bytes, needed, std::min(needed, expected - std::min(expected, bytes.size())));
    }
    switch (read) {
        case read_file_ok:
            return pack_font(bytes, font);
        case read_file_no_memory:
            return font_job_no_file_memory;
        case read_file_open_failed:
            break;
    }
    return font_job_cannot_open;
}
