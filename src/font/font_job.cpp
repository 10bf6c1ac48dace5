/*
 * Turns NAME.bff into a text table, either the .bas font table or a C-array header, by handing a
 * writer function to one shared job. The job first refuses an output path that leads to the input.
 * It then reads the font's fixed header, derives the layout, reads just the sampled bytes that
 * layout names and packs them. Only after that does it open the replacing output, stream the
 * writer's text through a TextOutput and commit it after a good flush. Each stage's failure
 * becomes a JobResult.
 */
#include "font/font_job.h"

#include "font/c_array.h"
#include "font/font_table.h"
#include "io/file_io.h"
#include "io/output_file.h"
#include "io/text_output.h"

namespace {

// Short input means a truncated font, so it counts as a font fault rather than a read fault.
// Failed, and any value not listed, falls out of the switch to InputUnreadable.
JobResult read_result(ReadResult result) {
    switch (result) {
        case ReadResult::Complete:
            return JobResult::Done;
        case ReadResult::Short:
            return JobResult::InvalidFont;  // the file ends before the font does
        case ReadResult::NoMemory:
            return JobResult::NoMemory;
        case ReadResult::Failed:
            break;
    }
    return JobResult::InputUnreadable;
}

// Reads, checks and packs NAME.bff, then writes the text `write` makes of it
// to `output_path` under a temporary name and puts it in place only when
// complete.
JobResult run_font_job(std::string_view name, const std::string& output_path, FontWriter write) {
    const std::filesystem::path input = path_from_name(font_input_path(name));
    // A link where the table goes may lead to the font itself.
    if (check_output(path_from_name(output_path), input) == OutputCheck::TheInput) return JobResult::OutputNotCreated;
    PackedFont font;
    if (const JobResult read = read_font(input, font); read != JobResult::Done) return read;
    ReplacingFile output;
    // The output is opened only after the font packs, so an unreadable or invalid font never opens
    // or replaces the output file.
    if (!replacing_file_open(output, path_from_name(output_path))) return JobResult::OutputNotCreated;
    TextOutput out = text_output_open(replacing_file_sink(output));
    write(font, font_base_name(name), out);
    if (!text_output_flush(out) || !replacing_file_commit(output)) return JobResult::WriteFailed;
    return JobResult::Done;
}

}  // namespace

std::string font_input_path(std::string_view name) {
    return std::string(name) + ".bff";
}

std::string font_base_name(std::string_view name) {
    // Strips only the last extension, and only when its dot lies after the last slash or
    // backslash: "fonts/big.v2" gives "fonts/big", while "fonts.d/big" stays whole.
    const std::size_t dot = name.find_last_of('.');
    const std::size_t separator = name.find_last_of("/\\");
    if (dot == std::string_view::npos || (separator != std::string_view::npos && dot < separator)) {
        return std::string(name);
    }
    return std::string(name.substr(0, dot));
}

std::string font_table_path(std::string_view name) {
    return font_base_name(name) + ".bas";
}

JobResult read_font(const std::filesystem::path& path, PackedFont& font) {
    const FilePtr file = open_file(path, "rb");
    if (!file) return JobResult::InputUnreadable;
    ByteSource source = file_source(file.get());
    ByteBuffer bytes;
    if (const JobResult read = read_result(read_bytes(source, bytes, bff_header_size)); read != JobResult::Done) {
        return read;
    }
    const FontLayout layout = font_layout(bff_decode_header(std::span(bytes).first<bff_header_size>()));
    if (!layout.cell_size_fits) return JobResult::InvalidFont;
    // Cleared so that the second read leaves only the sampled bytes, which are what pack_font
    // takes.
    bytes.clear();
    if (const JobResult read = read_result(read_bytes(source, bytes, layout.sampled_bytes)); read != JobResult::Done) {
        return read;
    }
    return pack_font(layout, bytes, font);
}

JobResult convert_font_to_bas(std::string_view name) {
    return run_font_job(name, font_table_path(name), write_font_table);
}

JobResult convert_font_to_c_array(std::string_view name) {
    return run_font_job(name, font_base_name(name) + ".h", write_font_c_array);
}
