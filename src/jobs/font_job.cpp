#include "jobs/font_job.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <optional>

#include "font/font_table.h"
#include "io/file_io.h"
#include "io/output_file.h"
#include "io/text_output.h"
#include "jobs/classic_font_job.h"
#include "jobs/input_file.h"
#include "jobs/output_naming.h"

namespace {

// Characters listed in full in the warning about missing ones; past that
// many, the warning gives the first few and the count.
constexpr std::size_t missing_listed_in_full = 12;
constexpr std::size_t missing_listed_first = 8;

// The warning about the codes a font has no glyph for.
std::string missing_warning(const std::vector<std::uint32_t>& missing) {
    const std::size_t listed = missing.size() > missing_listed_in_full ? missing_listed_first : missing.size();
    std::string codes;
    for (std::size_t i = 0; i < listed; ++i) {
        char item[16];
        std::snprintf(item, sizeof item, "%s0x%02x '%c'", i == 0 ? "" : ", ", missing[i],
                      static_cast<char>(missing[i]));
        codes += item;
    }
    if (listed < missing.size()) codes += " and " + std::to_string(missing.size() - listed) + " more";
    return "the font has no glyph for " + std::to_string(missing.size()) +
           (missing.size() == 1 ? " character" : " characters") + ", drawn blank: " + codes;
}

// The grid of a font FreeType opens, drawn and packed, and with `make_bff`
// kept as a BFF file in `bff`.
JobResult pack_drawn(std::span<const std::uint8_t> file, const FontSourceOptions& source, bool make_bff,
                     PackedFont& font, std::vector<std::uint8_t>& bff, JobReport& report) {
    FontGrid grid;
    std::string problem;
    if (!draw_font_grid(file, source, grid, problem)) return job_failed(report, JobResult::InvalidFont, problem);
    if (pack_font(font_layout(grid.header), grid.pixels, font) != PackResult::Packed) {
        return job_failed(report, JobResult::NoMemory, "no memory for the glyph records");
    }
    if (make_bff) bff = bff_encode(grid.header, grid.pixels);
    std::string described = grid.family;
    if (!grid.style.empty()) described += (described.empty() ? "" : " ") + grid.style;
    report.notes.push_back((described.empty() ? "the font" : described) + " at " + std::to_string(grid.size) +
                           " px: " + std::to_string(font_source_last_code - font_source_first_code + 1) +
                           " characters in cells of " + std::to_string(grid.header.cell_width) + " x " +
                           std::to_string(grid.header.cell_height) + " pixels");
    if (!grid.encoding.empty()) {
        report.warnings.push_back("the font has no Unicode map, so codes 32 to 126 are its own codes, in " +
                                  grid.encoding);
    }
    if (!grid.missing.empty()) report.warnings.push_back(missing_warning(grid.missing));
    return JobResult::Done;
}

// A sink into `file` that opens it, the temporary file of `name`, with the
// first block: a font that cannot be converted leaves no file behind and is
// reported for what is wrong with it, before anything is written. `opened`
// keeps whether that open succeeded.
ByteSink opened_with_first_block(ReplacingFile& file, const std::string& name, std::optional<bool>& opened) {
    return [&file, &name, &opened](std::string_view block) {
        if (!opened) opened = replacing_file_open(file, path_from_name(name));
        return *opened && replacing_file_sink(file)(block);
    };
}

// Why the table, or with `bff` the BFF file beside it, cannot be written for
// the font at `path`; empty when nothing stands in the way.
std::string outputs_refusal(const std::string& path, bool bff, const std::vector<std::string>& outputs) {
    const char* const over_the_font[] = {"the table would replace the font itself; name it with --output",
                                         "--bff would write the BFF font over itself"};
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        if (std::string refusal = output_refusal(outputs[i], path, over_the_font[i]); !refusal.empty()) return refusal;
    }
    // The BFF file goes beside the table, which a device has no folder for:
    // `-o /dev/null --bff` would make /dev/null.bff.
    if (bff && check_output(path_from_name(outputs.front()), path_from_name(path)) == OutputCheck::Device) {
        return "--bff writes the BFF font beside the table, and " + outputs.front() +
               " is a device; name a file with --output";
    }
    return {};
}

// `bytes` into the temporary file of `name`, closed but not yet in place.
bool write_unfinished(ReplacingFile& file, const std::string& name, std::span<const std::uint8_t> bytes) {
    return replacing_file_open(file, path_from_name(name)) &&
           replacing_file_sink(file)(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())) &&
           replacing_file_finish(file);
}

}  // namespace

bool is_bff_name(const std::string& path) {
    if (path.size() < 4) return false;
    std::string extension = path.substr(path.size() - 4);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension == ".bff";
}

JobResult convert_font_bytes(std::span<const std::uint8_t> file, bool bff_font, const std::string& constant,
                             const FontSourceOptions& source, bool make_bff, const ByteSink& sink,
                             FontConversion& result, JobReport& report) {
    if (file.empty()) return job_failed(report, JobResult::InvalidFont, "it is empty");
    PackedFont font;
    if (bff_font) {
        // The packer's own reading, as -f takes the font; the grid is the font.
        if (const JobResult packed = packing_result(pack_font(file, font)); packed != JobResult::Done) {
            return packed == JobResult::NoMemory
                       ? job_failed(report, packed, "no memory for the glyph records")
                       : job_failed(report, packed,
                                    "not a BFF font the converter can pack: " + bff_refusal(file) +
                                        " (see docs/formats.md, the BFF font file)");
        }
        if (make_bff) result.bff.assign(file.begin(), file.end());
    } else if (const JobResult packed = pack_drawn(file, source, make_bff, font, result.bff, report);
               packed != JobResult::Done) {
        return packed;
    }
    if (const std::string lost = lost_pixels_warning(font.layout.metrics); !lost.empty()) {
        report.warnings.push_back(lost);
    }
    TextOutput out = text_output_open(sink);
    write_font_table(font, constant, out);
    result.record_count = font.layout.record_count;
    result.bytes_per_glyph = font.layout.metrics.bytes_per_glyph;
    return text_output_flush(out) ? JobResult::Done : JobResult::WriteFailed;
}

std::vector<std::string> font_file_outputs(const std::string& path, const FontFileOptions& options) {
    std::vector<std::string> outputs{options.output.empty() ? output_beside(path, ".bas") : options.output};
    if (options.bff) outputs.push_back(output_beside(outputs.front(), ".bff"));
    return outputs;
}

JobResult convert_font_file(const std::string& path, const FontFileOptions& options, JobReport& report) {
    const std::vector<std::string> outputs = font_file_outputs(path, options);
    const std::string& output = outputs.front();
    NamedInput input;
    if (const JobResult read = name_and_read(path, output, outputs_refusal(path, options.bff, outputs), options.name,
                                             font_stream_limit, input, report);
        read != JobResult::Done) {
        return read;
    }
    const std::string& constant = input.constant;
    // The table streams into its file. With --bff the table and the BFF file
    // are both written in full before either replaces its target, and put in
    // place together, so that a failed write leaves neither.
    ReplacingFile table_file;
    ReplacingFile bff_file;
    ReplacingFile* const files[] = {&table_file, &bff_file};
    const std::span<ReplacingFile* const> written(files, outputs.size());
    std::optional<bool> opened;
    FontConversion result;
    const JobResult made = convert_font_bytes(input.bytes, is_bff_name(path), constant, options.source, options.bff,
                                              opened_with_first_block(table_file, output, opened), result, report);
    if (made == JobResult::WriteFailed || (made == JobResult::Done && !replacing_file_finish(table_file))) {
        return job_failed(report, JobResult::WriteFailed, "cannot write " + output);
    }
    if (made != JobResult::Done) return made;
    if (options.bff && !write_unfinished(bff_file, outputs.back(), result.bff)) {
        return job_failed(report, JobResult::WriteFailed, "cannot write " + outputs.back());
    }
    if (!replacing_files_commit(written)) {
        return job_failed(report, JobResult::WriteFailed,
                          "cannot write " + (table_file.write_failed ? output : outputs.back()));
    }
    report.notes.push_back("wrote " + output + " (constant " + constant + "$, " + std::to_string(result.record_count) +
                           " records of " + std::to_string(result.bytes_per_glyph) + " bytes)");
    if (options.bff) report.notes.push_back("wrote " + outputs.back());
    return JobResult::Done;
}
