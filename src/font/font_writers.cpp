/*
 * Runs a read, pack and replace sequence that returns FontJobResult codes as int and names the
 * output from the base name plus an extension. The .bas job prints a diagnostic when the font
 * cannot be opened, is invalid, or cannot be written. The .h job prints nothing.
 */
#include "font/font_writers.h"

#include <string>

#include "console.h"
#include "file_io.h"
#include "font/base_name.h"

namespace {

using FontFormatter = void (*)(const PackedFont&, std::string_view, TextOutput&);

// Runs one font job: read, check and pack NAME.bff, then write the formatted
// table under a temporary name and put it in place only when complete.
FontJobResult run_font_job(std::string_view name, std::string_view extension, FontFormatter format,
                           bool with_diagnostics) {
    const std::string input_path = std::string(name) + ".bff";
    PackedFont font;
    const FontJobResult read = read_packed_font(path_from_name(input_path), font);
    if (read != font_job_ok) {
        // Only these two read failures get a message; any other read failure returns silently.
        if (with_diagnostics && read == font_job_cannot_open) print_diagnostic("\nCant open file ", input_path);
        if (with_diagnostics && read == font_job_invalid_font) print_diagnostic("\nInvalid font file ", input_path);
        return read;
    }

    const std::string base_name = font_base_name(name);
    const std::string output_path = base_name + std::string(extension);
    ReplacingFile output;
    // A failure to create the output returns without a diagnostic, in either job.
    if (!replacing_file_open(output, path_from_name(output_path))) return font_job_cannot_create;
    TextOutput out = text_output_open(replacing_file_sink(output));
    format(font, base_name, out);
    if (!text_output_flush(out) || !replacing_file_commit(output)) {
        if (with_diagnostics) print_diagnostic("\nCant write file ", output_path);
        return font_job_write_failed;
    }
    return font_job_ok;
}

}  // namespace

int convert_font_to_bas(std::string_view name) {
    return run_font_job(name, ".bas", write_font_table, true);
}

int convert_font_to_c_array(std::string_view name) {
    return run_font_job(name, ".h", write_font_c_array, false);
}
