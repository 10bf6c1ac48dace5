// The font jobs: read a BFF font, check and pack it, write a text of it and
// put that in place: the font table (-f) or the C-array text.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "font/glyph_packer.h"
#include "jobs/job_result.h"

// The font read for the name argument NAME: NAME.bff.
std::string font_input_path(std::string_view name);

// The stem of a font's output file and the name of its constant: NAME without
// the extension of its last path element. A `.` inside a directory part
// (`../small`, `dir.v2/font`) is not an extension.
std::string font_base_name(std::string_view name);

// The font table written for NAME: <base name>.bas.
std::string font_table_path(std::string_view name);

// The job's result for how packing ended.
JobResult packing_result(PackResult result);

// Reads the BFF file at `path` and packs it: the header, then only the pixel
// bytes that packing samples, so a file longer than its picture, or a source
// that never ends, costs no more than those. InputUnreadable when the file
// cannot be opened or read; otherwise what packing gives.
JobResult read_font(const std::filesystem::path& path, PackedFont& font);

// The -f job: NAME.bff to the font table in <base name>.bas.
JobResult convert_font_to_bas(std::string_view name);

// What convert_font_to_c_array returns: plain numbers, which the programs
// that call it test, so each keeps its value.
enum CArrayResult : int {
    c_array_written = 0,
    c_array_input_unreadable = 1,    // NAME.bff cannot be opened or read
    c_array_invalid_font = 2,        // not a font the packer takes
    c_array_no_file_memory = 3,      // no memory for the file's bytes
    c_array_no_record_memory = 4,    // no memory for the glyph records
    c_array_output_not_created = 5,  // the output file cannot be created
    c_array_write_failed = 6,        // a write, the close or the final rename failed
};

// NAME.bff to the C-array text in <base name>.h; one of the CArrayResult
// numbers. It prints nothing.
int convert_font_to_c_array(std::string_view name);
