// --font: a font file of any kind that FreeType opens, or a BFF font, to the
// font table; on request also the BFF grid it was packed from.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "font/freetype_font.h"
#include "io/byte_sink.h"
#include "jobs/job_result.h"

struct FontFileOptions {
    std::string output;               // the table: empty for beside the font
    std::optional<std::string> name;  // the constant's name: empty for after the output
    FontSourceOptions source;         // the size and face to draw (not for BFF fonts)
    bool bff = false;                 // also write the grid as a BFF file beside the table
};

// Whether `path` names a BFF font: its name ends in .bff, in any case.
bool is_bff_name(const std::string& path);

// What was made of a font besides its table text.
struct FontConversion {
    std::vector<std::uint8_t> bff;  // the BFF grid it was packed from, when asked for
    std::uint32_t record_count = 0;
    std::uint32_t bytes_per_glyph = 0;
};

// Converts a font file's bytes (`bff_font`: a BFF font, packed as -f packs it;
// else drawn with FreeType) into the table of the constant `constant`$, sent
// to `sink` once the font is packed (WriteFailed when the sink refuses a
// block), and with `make_bff` its BFF grid into `result`. The summary, the
// characters the font lacks and lost glyph pixels go to `report`, and so does
// the reason of a failure. convert_font_file and the page in the browser both
// make their tables here.
JobResult convert_font_bytes(std::span<const std::uint8_t> file, bool bff_font, const std::string& constant,
                             const FontSourceOptions& source, bool make_bff, const ByteSink& sink,
                             FontConversion& result, JobReport& report);

// The files convert_font_file writes for the font at `path`: the table, then
// with --bff the BFF file beside it.
std::vector<std::string> font_file_outputs(const std::string& path, const FontFileOptions& options);

// Converts the font at `path`. A BFF font goes through the BFF reader, its
// checks and the packer, exactly as -f takes it; any other file through
// FreeType into a BFF grid first (see freetype_font.h). Every check is made
// before a file is written; the table, and the BFF file, appear whole or not
// at all. A summary, the characters the font lacks and glyph pixels lost to
// the record length go to `report`, and so does the reason of a failure.
JobResult convert_font_file(const std::string& path, const FontFileOptions& options, JobReport& report);
