#include "font/glyph_packer.h"

#include <algorithm>

namespace {

constexpr std::uint32_t max_cell_area = 65535;  // the cell area is a 16-bit figure
constexpr std::uint32_t last_scanned_width = 128;
constexpr std::uint8_t min_width_start = 100;

// The last sampled byte of cell `cell`, as an index into the pixel data.
std::uint64_t last_sample_offset(const BffHeader& header, const FontMetrics& metrics, std::uint32_t cell) {
    const std::uint64_t row = std::uint64_t{cell / metrics.columns} * header.cell_height + header.cell_height - 1;
    const std::uint64_t column = std::uint64_t{cell % metrics.columns} * header.cell_width + header.cell_width - 2;
    return 3 * (row * header.image_width + column) + 2;
}

// `count` samples (at most 24), three bytes apart, as the low bits of a
// number: the first sample in the most significant of them, a bit set for a
// sample that is not zero.
inline std::uint32_t sample_bits(const std::uint8_t* sample, std::uint32_t count) {
    std::uint32_t bits = 0;
    for (std::uint32_t i = 0; i < count; ++i) bits = bits * 2 + (sample[3 * i] != 0 ? 1u : 0u);
    return bits;
}

}  // namespace

FontMetrics font_metrics(const BffHeader& header) {
    FontMetrics metrics;
    if (header.cell_width == 0 || header.cell_height == 0) return metrics;
    metrics.columns = static_cast<std::uint16_t>(header.image_width / header.cell_width);
    metrics.glyph_count = static_cast<std::uint16_t>(header.image_height / header.cell_height * metrics.columns);
    const auto cell_area = static_cast<std::uint16_t>(header.cell_width * header.cell_height);
    // The table size is formed as a signed 32-bit product and divided toward
    // zero; fonts whose product passes 2^31 get the value the device expects.
    const auto product = static_cast<std::int32_t>(std::uint32_t{cell_area} * metrics.glyph_count);
    metrics.table_size = static_cast<std::uint16_t>(product / 8);
    metrics.bytes_per_glyph = static_cast<std::uint16_t>(cell_area / 8 + (cell_area % 8 != 0 ? 1 : 0));

    // The scan starts at entry 0 whatever first_char is, and stops at 128.
    metrics.min_width = min_width_start;
    const std::uint32_t scanned = std::min<std::uint32_t>(metrics.glyph_count, last_scanned_width + 1);
    for (std::uint32_t code = 0; code < scanned; ++code) {
        metrics.max_width = std::max(metrics.max_width, header.char_widths[code]);
        metrics.min_width = std::min(metrics.min_width, header.char_widths[code]);
    }
    metrics.glyph_width = static_cast<std::uint8_t>(header.cell_width - 1);
    metrics.glyph_height = static_cast<std::uint8_t>(header.cell_height);
    return metrics;
}

GlyphRange packed_glyph_range(const BffHeader& header, const FontMetrics& metrics) {
    const std::uint32_t first = header.first_char;
    std::uint32_t end = std::uint32_t{metrics.glyph_count} + 32;
    end = std::min(end, first + metrics.glyph_count);  // only codes that name a cell
    end = std::min(end, first <= 129 ? 129u : 256u);   // the stop at 129, or at the last code
    return GlyphRange{first, end > first ? end - first : 0};
}

namespace {

bool cell_size_fits(const BffHeader& header) {
    return header.cell_width != 0 && header.cell_height != 0 &&
           std::uint64_t{header.cell_width} * header.cell_height <= max_cell_area;
}

}  // namespace

std::uint64_t sampled_pixel_bytes(const BffHeader& header) {
    if (!cell_size_fits(header)) return 0;
    const FontMetrics metrics = font_metrics(header);
    const GlyphRange range = packed_glyph_range(header, metrics);
    // Cells are addressed in picture order, so the last packed cell holds the
    // last sampled byte. A cell one pixel wide is not sampled at all.
    if (range.count == 0 || header.cell_width == 1) return 0;
    return last_sample_offset(header, metrics, range.count - 1) + 1;
}

FontCheck check_font(const BffHeader& header, std::size_t pixel_data_size) {
    if (!cell_size_fits(header)) return font_bad_cell_size;
    return sampled_pixel_bytes(header) > pixel_data_size ? font_short_pixel_data : font_fits;
}

int pack_glyphs(const BffHeader& header, FontMetrics& metrics, std::span<const std::uint8_t> pixel_data,
                std::span<std::uint8_t> glyph_buffer) {
    metrics = font_metrics(header);
    if (check_font(header, pixel_data.size()) != font_fits) return -1;
    const GlyphRange range = packed_glyph_range(header, metrics);
    const std::size_t record_size = metrics.bytes_per_glyph;
    if (glyph_buffer.size() / record_size < range.count) return -1;

    const std::size_t row_bytes = std::size_t{3} * header.image_width;
    const std::uint32_t samples_per_row = header.cell_width - 1;
    for (std::uint32_t cell = 0; cell < range.count; ++cell) {
        std::uint8_t* record = glyph_buffer.data() + cell * record_size;
        record[0] = header.char_widths[range.first_code + cell];
        const std::size_t first_row = std::size_t{cell / metrics.columns} * header.cell_height;
        const std::size_t first_column = std::size_t{cell % metrics.columns} * header.cell_width;

        // The bitmap bytes go out as soon as they are full. `bits` holds the
        // bits of the byte begun in its `pending` low bits (fewer than 8), with
        // bits above them that are already out. A row is taken 8 samples at a
        // time (one byte's worth, a constant count the loop unrolls for), then
        // its last samples.
        std::uint8_t* bitmap = record + 1;
        std::uint32_t bits = 0;
        std::uint32_t pending = 0;
        // A cell one pixel wide is all spacing: nothing is sampled, and no
        // address in the pixel data (which may be empty) is formed for it.
        const std::uint32_t sampled_rows = samples_per_row == 0 ? 0 : header.cell_height;
        for (std::uint32_t y = 0; y < sampled_rows; ++y) {
            // The third byte of each pixel decides whether it is set. Samples
            // are indexed from the row's first, so that no pointer passes the
            // last one read.
            const std::uint8_t* row = pixel_data.data() + (first_row + y) * row_bytes + 3 * first_column + 2;
            std::size_t at = 0;
            std::uint32_t left = samples_per_row;
            for (; left >= 8; left -= 8, at += 24) {
                bits = bits << 8 | sample_bits(row + at, 8);
                *bitmap++ = static_cast<std::uint8_t>(bits >> pending);
            }
            if (left != 0) {
                bits = bits << left | sample_bits(row + at, left);
                pending += left;
                if (pending >= 8) {
                    pending -= 8;
                    *bitmap++ = static_cast<std::uint8_t>(bits >> pending);
                }
            }
        }
        // A last partial byte, its bits from the top, fills the rest of the record.
        const auto last = static_cast<std::uint8_t>(pending != 0 ? bits << (8 - pending) : 0);
        std::fill(bitmap, record + record_size, last);
    }
    return static_cast<int>(range.count);
}
