// Reading, checking and packing a BFF font: everything the font writers share
// before they format their output.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

#include "font/bff.h"
#include "font/glyph_packer.h"

struct PackedFont {
    BffHeader header;
    FontMetrics metrics;
    std::uint32_t packed_count = 0;    // records that hold a packed glyph
    std::uint32_t record_count = 0;    // records the writers print; those past packed_count are zero
    std::vector<std::uint8_t> glyphs;  // record_count records of bytes_per_glyph bytes
};

// Results shared by the font jobs.
enum FontJobResult : int {
    font_job_ok = 0,
    font_job_cannot_open = 1,      // the input cannot be opened or read
    font_job_invalid_font = 2,     // outside what the packer can take
    font_job_no_file_memory = 3,   // no memory for the file
    font_job_no_glyph_memory = 4,  // no memory for the glyph records
    font_job_cannot_create = 5,    // the output file cannot be created
    font_job_write_failed = 6,     // a write, the close or the final rename failed
};

// The number of records written: one per packed glyph, and at least as many as
// the table size covers, plus a closing zero record.
std::uint32_t font_record_count(const FontMetrics& metrics, std::uint32_t packed_count);

// The nine-byte font table header: glyph width and height, smallest and
// largest advance width, bytes_per_glyph low byte first, table_size high byte
// first, and 0. The two opposite byte orders are what the device reads.
std::array<std::uint8_t, 9> font_table_header(const FontMetrics& metrics);

// Packs a font held in memory. Returns font_job_ok, font_job_invalid_font or
// font_job_no_glyph_memory.
FontJobResult pack_font(std::span<const std::uint8_t> file, PackedFont& font);

// Reads the BFF file at `path` and packs it; adds font_job_cannot_open and
// font_job_no_file_memory to the results of pack_font().
FontJobResult read_packed_font(const std::filesystem::path& path, PackedFont& font);
