#include "font/glyph_packer.h"

#include <algorithm>
#include <new>

namespace {

constexpr std::uint32_t max_cell_area = 65535;  // the cell area is a 16-bit figure
constexpr std::uint32_t last_scanned_code = 128;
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

FontMetrics font_metrics(const BffHeader& header) {
    FontMetrics metrics;
    metrics.columns = static_cast<std::uint16_t>(header.image_width / header.cell_width);
    metrics.cell_count = static_cast<std::uint16_t>(header.image_height / header.cell_height * metrics.columns);
    const auto cell_area = static_cast<std::uint16_t>(header.cell_width * header.cell_height);
    // The table size is formed as a signed 32-bit product and divided toward
    // zero; fonts whose product passes 2^31 get the value the device expects.
    const auto product = static_cast<std::int32_t>(std::uint32_t{cell_area} * metrics.cell_count);
    metrics.table_size = static_cast<std::uint16_t>(product / 8);
    metrics.bytes_per_glyph = static_cast<std::uint16_t>(cell_area / 8 + (cell_area % 8 != 0 ? 1 : 0));

    // The scan starts at entry 0 whatever first_char is, and stops at code 128.
    metrics.min_width = min_width_start;
    const std::uint32_t scanned = std::min<std::uint32_t>(metrics.cell_count, last_scanned_code + 1);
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
    std::uint32_t end = std::uint32_t{metrics.cell_count} + 32;
    end = std::min(end, first + metrics.cell_count);  // only codes that name a cell
    end = std::min(end, first <= 129 ? 129u : 256u);  // the stop at 129, or at the last code
    return GlyphRange{first, end > first ? end - first : 0};
}

std::uint32_t record_count(const FontMetrics& metrics, std::uint32_t packed_count) {
    const std::uint32_t size = metrics.bytes_per_glyph;
    const std::uint32_t covered = (std::uint32_t{metrics.table_size} + size - 1) / size;
    return std::max(covered, packed_count) + 1;
}

// Writes the records of `layout.packed` one after another from the start of
// `records`, which holds them; the pixel data hold every sampled byte.
void pack_glyphs(const FontLayout& layout, std::span<const std::uint8_t> pixel_data, std::uint8_t* records) {
    const BffHeader& header = layout.header;
    const FontMetrics& metrics = layout.metrics;
    const std::size_t record_size = metrics.bytes_per_glyph;
    const std::size_t row_bytes = std::size_t{3} * header.image_width;
    const std::uint32_t samples_per_row = header.cell_width - 1;
    for (std::uint32_t cell = 0; cell < layout.packed.count; ++cell) {
        std::uint8_t* record = records + cell * record_size;
        record[0] = header.char_widths[layout.packed.first_code + cell];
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
}

}  // namespace

FontLayout font_layout(const BffHeader& header) {
    FontLayout layout;
    layout.header = header;
    layout.cell_size_fits = header.cell_width != 0 && header.cell_height != 0 &&
                            std::uint64_t{header.cell_width} * header.cell_height <= max_cell_area;
    if (!layout.cell_size_fits) return layout;
    layout.metrics = font_metrics(header);
    layout.packed = packed_glyph_range(header, layout.metrics);
    layout.record_count = record_count(layout.metrics, layout.packed.count);
    // Cells are addressed in picture order, so the last packed cell holds the
    // last sampled byte. A cell one pixel wide is not sampled at all.
    if (layout.packed.count != 0 && header.cell_width != 1) {
        layout.sampled_bytes = last_sample_offset(header, layout.metrics, layout.packed.count - 1) + 1;
    }
    return layout;
}

PackResult pack_font(const FontLayout& layout, std::span<const std::uint8_t> pixel_data, PackedFont& font) {
    if (!layout.cell_size_fits || layout.sampled_bytes > pixel_data.size()) return PackResult::InvalidFont;
    font.layout = layout;
    try {
        font.glyphs.assign(std::size_t{layout.record_count} * layout.metrics.bytes_per_glyph, 0);
    } catch (const std::bad_alloc&) {
        return PackResult::NoMemory;
    }
    pack_glyphs(layout, pixel_data, font.glyphs.data());
    return PackResult::Packed;
}

PackResult pack_font(std::span<const std::uint8_t> file, PackedFont& font) {
    if (file.size() < bff_header_size) return PackResult::InvalidFont;
    const FontLayout layout = font_layout(bff_decode_header(file.first<bff_header_size>()));
    return pack_font(layout, file.subspan(bff_header_size), font);
}

std::string bff_refusal(std::span<const std::uint8_t> file) {
    if (file.size() < bff_header_size) {
        return "the file has " + std::to_string(file.size()) + " bytes, fewer than the " +
               std::to_string(bff_header_size) + " of a BFF header";
    }
    const FontLayout layout = font_layout(bff_decode_header(file.first<bff_header_size>()));
    const BffHeader& header = layout.header;
    const std::string cells =
        "its cells are " + std::to_string(header.cell_width) + " x " + std::to_string(header.cell_height) + " pixels";
    if (header.cell_width == 0 || header.cell_height == 0) return cells + ": a side of 0";
    if (!layout.cell_size_fits) return cells + ", 65,536 or more";
    const std::uint64_t pixel_bytes = file.size() - bff_header_size;
    if (layout.sampled_bytes > pixel_bytes) {
        return "its pixel data end after " + std::to_string(pixel_bytes) + " bytes, but packing reads " +
               std::to_string(layout.sampled_bytes);
    }
    return {};
}
