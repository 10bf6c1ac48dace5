/*
 * Converts one font file into a .bas font table and, with --bff, also writes a BFF file beside it.
 * The output and constant names are settled first. The font is then packed either by reading a BFF
 * file or by drawing another font into a grid with FreeType. If a record cannot hold every pixel
 * of a glyph, a warning is added. Then the table is written as a whole file, and the BFF file
 * follows when asked for. Along the way, the JobReport gathers notes, warnings and, on failure,
 * the one reason that goes with the returned JobResult.
 */
#include "font/font_file_job.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "font/font_job.h"
#include "font/font_table.h"
#include "font/font_table_reader.h"
#include "io/file_io.h"
#include "io/text_output.h"
#include "output_naming.h"

namespace {

// Stores the reason and passes the result through, so that every failure path can return in a
// single line.
JobResult fail(JobReport& report, JobResult result, std::string reason) {
    report.reason = std::move(reason);
    return result;
}

// A BFF font as -f reads it.
JobResult pack_bff(const std::string& path, PackedFont& font, JobReport& report) {
    // Any result from read_font other than the three named here is reported as an unreadable
    // input.
    switch (read_font(path_from_name(path), font)) {
        case JobResult::Done:
            return JobResult::Done;
        case JobResult::InvalidFont:
            return fail(report, JobResult::InvalidFont,
                        "not a BFF font the converter can pack (see docs/formats.md, the BFF font file)");
        case JobResult::NoMemory:
            return fail(report, JobResult::NoMemory, "no memory to read it");
        default:
            break;
    }
    return fail(report, JobResult::InputUnreadable, "cannot open or read it");
}

// Any other font: drawn with FreeType into a grid, then packed.
JobResult pack_drawn(const std::string& path, const FontSourceOptions& source, PackedFont& font,
                     std::vector<std::uint8_t>& bff, JobReport& report) {
    const FilePtr file = open_file(path_from_name(path), "rb");
    if (!file) return fail(report, JobResult::InputUnreadable, "cannot open it");
    ByteSource input = file_source(file.get());
    ByteBuffer bytes;
    // Reads the whole file into memory before drawing. A shortage of memory is reported apart from
    // a read error.
    if (const ReadResult read = read_all(input, bytes); read != ReadResult::Complete) {
        return read == ReadResult::NoMemory ? fail(report, JobResult::NoMemory, "no memory to read it")
                                            : fail(report, JobResult::InputUnreadable, "cannot read it");
    }
    FontGrid grid;
    std::string problem;
    // draw_font_grid's own wording becomes the reason for the failure.
    if (!draw_font_grid(bytes, source, grid, problem)) return fail(report, JobResult::InvalidFont, problem);
    if (pack_font(font_layout(grid.header), grid.pixels, font) != JobResult::Done) {
        return fail(report, JobResult::NoMemory, "no memory for the glyph records");
    }
    // The drawn grid is kept as BFF bytes, ready for --bff.
    bff = bff_encode(grid.header, grid.pixels);
    std::string described = grid.family;
    if (!grid.style.empty()) described += (described.empty() ? "" : " ") + grid.style;
    // With family "Sans" and style "Bold", the note begins "Sans Bold at 16 px:". With no family
    // and no style it begins "the font". The character count comes from the range
    // font_source_first_code to font_source_last_code.
    report.notes.push_back((described.empty() ? "the font" : described) + " at " + std::to_string(grid.size) +
                           " px: " + std::to_string(font_source_last_code - font_source_first_code + 1) +
                           " characters in cells of " + std::to_string(grid.header.cell_width) + " x " +
                           std::to_string(grid.header.cell_height) + " pixels");
    if (!grid.missing.empty()) {
        std::string codes;
        for (const std::uint32_t code : grid.missing) {
            char item[16];
            // Each code is shown as hex plus the character itself: 0x41 gives "0x41 'A'". Every
            // item after the first is prefixed with ", ".
            std::snprintf(item, sizeof item, "%s0x%02x '%c'", codes.empty() ? "" : ", ", code, static_cast<char>(code));
            codes += item;
        }
        report.warnings.push_back("the font has no glyph for " + std::to_string(grid.missing.size()) +
                                  (grid.missing.size() == 1 ? " character" : " characters") +
                                  ", drawn blank: " + codes);
    }
    return JobResult::Done;
}

// Writes `text` (made by `write`) to `path` whole or not at all.
bool write_whole(const std::string& path, const std::function<bool(const ByteSink&)>& write) {
    return write_file_with(path_from_name(path), write);
}

}  // namespace

// Compares the last four characters without regard to case, so "FONT.BFF" counts. Names shorter
// than four characters never do.
bool is_bff_name(const std::string& path) {
    if (path.size() < 4) return false;
    std::string extension = path.substr(path.size() - 4);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension == ".bff";
}

JobResult convert_font_file(const std::string& path, const FontFileOptions& options, JobReport& report) {
    // Without --output, the table goes beside the input: "a.ttf" gives "a.bas" through
    // output_beside.
    const std::string output = options.output.empty() ? output_beside(path, ".bas") : options.output;
    std::string constant;
    std::string problem;
    // The constant is checked before any input is read, so a bad --name fails without opening the
    // font.
    if (!constant_name(output, options.name, constant, problem)) return fail(report, JobResult::InvalidName, problem);
    const std::string bff_path = output_beside(output, ".bff");
    const bool from_bff = is_bff_name(path);
    // When the input is "x.bff" and the table is "x.bas", the BFF file would be "x.bff" again, so
    // the job stops. The check compares the paths as built from the names, not the files they
    // resolve to.
    if (options.bff && from_bff && path_from_name(bff_path) == path_from_name(path)) {
        return fail(report, JobResult::OutputNotCreated, "--bff would write the BFF font over itself");
    }

    PackedFont font;
    std::vector<std::uint8_t> bff;
    const JobResult packed =
        from_bff ? pack_bff(path, font, report) : pack_drawn(path, options.source, font, bff, report);
    if (packed != JobResult::Done) return packed;
    // pack_bff keeps no raw bytes, so the BFF input is opened and read a second time to copy it
    // out.
    if (from_bff && options.bff) {
        // The grid of a BFF font is the font itself.
        const FilePtr file = open_file(path_from_name(path), "rb");
        ByteSource source = file ? file_source(file.get()) : ByteSource{};
        ByteBuffer bytes;
        if (!file || read_all(source, bytes) != ReadResult::Complete) {
            return fail(report, JobResult::InputUnreadable, "cannot read it again for --bff");
        }
        bff.assign(bytes.begin(), bytes.end());
    }

    const FontMetrics& m = font.layout.metrics;
    // The message shows how much a record holds. For example, a 9-byte record holds 64 pixels,
    // while an 8 x 9 glyph has 72.
    if (const std::uint32_t lost = glyph_pixels_lost(m); lost != 0) {
        report.warnings.push_back("a record of " + std::to_string(m.bytes_per_glyph) + " bytes holds " +
                                  std::to_string((m.bytes_per_glyph - 1) * 8) + " of a glyph's " +
                                  std::to_string(std::uint32_t{m.glyph_width} * m.glyph_height) + " pixels: the last " +
                                  std::to_string(lost) + " pixels of every glyph are lost on the device");
    }
    // The table only counts as written if the text output flushes and the whole file is written
    // through write_file_with.
    const bool table_written = write_whole(output, [&](const ByteSink& sink) {
        TextOutput out = text_output_open(sink);
        write_font_table(font, constant, out);
        return text_output_flush(out);
    });
    if (!table_written) return fail(report, JobResult::WriteFailed, "cannot write " + output);
    report.notes.push_back("wrote " + output + " (constant " + constant + "$, " +
                           std::to_string(font.layout.record_count) + " records of " +
                           std::to_string(m.bytes_per_glyph) + " bytes)");
    // The BFF file is written after the table. If this write fails, the job returns WriteFailed,
    // while the table already written stays in place.
    if (options.bff) {
        if (!write_file_bytes(path_from_name(bff_path), bff)) {
            return fail(report, JobResult::WriteFailed, "cannot write " + bff_path);
        }
        report.notes.push_back("wrote " + bff_path);
    }
    return JobResult::Done;
}
