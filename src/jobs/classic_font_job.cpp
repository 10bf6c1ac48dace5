#include "jobs/classic_font_job.h"

#include "font/c_array.h"
#include "font/font_table.h"
#include "io/file_io.h"
#include "io/output_file.h"
#include "io/text_output.h"
#include "jobs/input_file.h"

namespace {

// A font file that ends before the font does is not a font.
JobResult read_result(ReadResult result) {
    return read_job_result(result, JobResult::InvalidFont);
}

// Whether the table would go where NAME.bff is: a link where the table goes
// may lead to the font itself.
bool output_is_input(std::string_view name, const std::string& output_path) {
    return check_output(path_from_name(output_path), path_from_name(font_input_path(name))) == OutputCheck::TheInput;
}

// Reads the BFF file at `path`: its header, from which `layout` is worked
// out, then into `bytes` only the pixel bytes that packing samples.
JobResult read_font_bytes(const std::filesystem::path& path, FontLayout& layout, ByteBuffer& bytes) {
    const InputFile input = open_input(path);  // a folder does not open
    if (!input.file) return JobResult::InputUnreadable;
    ByteSource source = file_source(input.file.get());
    if (const JobResult read = read_result(read_bytes(source, bytes, bff_header_size)); read != JobResult::Done) {
        return read;
    }
    layout = font_layout(bff_decode_header(std::span(bytes).first<bff_header_size>()));
    if (!layout.cell_size_fits) return JobResult::InvalidFont;
    bytes.clear();
    return read_result(read_bytes(source, bytes, layout.sampled_bytes));
}

// Writes the text `write` makes of `font` to `output_path` under a temporary
// name and puts it in place only when complete.
JobResult write_font_text(const PackedFont& font, std::string_view name, const std::string& output_path,
                          FontWriter write) {
    ReplacingFile output;
    if (!replacing_file_open(output, path_from_name(output_path))) return JobResult::OutputNotCreated;
    TextOutput out = text_output_open(replacing_file_sink(output));
    write(font, font_base_name(name), out);
    if (!text_output_flush(out) || !replacing_file_commit(output)) return JobResult::WriteFailed;
    return JobResult::Done;
}

// The C-array job's number for `result`. A want of memory while packing is
// one for the glyph records; before that, one for the file.
int c_array_result(JobResult result, bool packing) {
    switch (result) {
        case JobResult::Done:
            return c_array_written;
        case JobResult::InvalidFont:
            return c_array_invalid_font;
        case JobResult::NoMemory:
            return packing ? c_array_no_record_memory : c_array_no_file_memory;
        case JobResult::OutputNotCreated:
            return c_array_output_not_created;
        case JobResult::WriteFailed:
            return c_array_write_failed;
        default:
            return c_array_input_unreadable;
    }
}

}  // namespace

std::string font_input_path(std::string_view name) {
    return std::string(name) + ".bff";
}

std::string font_base_name(std::string_view name) {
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

JobResult packing_result(PackResult result) {
    if (result == PackResult::Packed) return JobResult::Done;
    return result == PackResult::NoMemory ? JobResult::NoMemory : JobResult::InvalidFont;
}

JobResult read_font(const std::filesystem::path& path, PackedFont& font) {
    FontLayout layout;
    ByteBuffer bytes;
    if (const JobResult read = read_font_bytes(path, layout, bytes); read != JobResult::Done) return read;
    return packing_result(pack_font(layout, bytes, font));
}

JobResult convert_font_to_bas(std::string_view name) {
    if (output_is_input(name, font_table_path(name))) return JobResult::OutputNotCreated;
    PackedFont font;
    if (const JobResult read = read_font(path_from_name(font_input_path(name)), font); read != JobResult::Done) {
        return read;
    }
    return write_font_text(font, name, font_table_path(name), write_font_table);
}

int convert_font_to_c_array(std::string_view name) {
    if (output_is_input(name, font_base_name(name) + ".h")) return c_array_output_not_created;
    FontLayout layout;
    ByteBuffer bytes;
    if (const JobResult read = read_font_bytes(path_from_name(font_input_path(name)), layout, bytes);
        read != JobResult::Done) {
        return c_array_result(read, false);
    }
    PackedFont font;
    if (const JobResult packed = packing_result(pack_font(layout, bytes, font)); packed != JobResult::Done) {
        return c_array_result(packed, true);
    }
    return c_array_result(write_font_text(font, name, font_base_name(name) + ".h", write_font_c_array), true);
}
