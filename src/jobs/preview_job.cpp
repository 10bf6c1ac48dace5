/*
 * Runs the --preview job. It checks where the preview goes, reads the table, and parses it as a
 * font or an image table. It then draws it into a PreviewDrawing and delivers that as a PNG or as
 * terminal text art. draw_table is the shared step that fills the drawing and the report.
 * preview_output decides between standard output and a file; deliver and preview_table both ask
 * it, so the two agree.
 */
#include "jobs/preview_job.h"

#include "font/font_table.h"
#include "image/image_table.h"
#include "jobs/input_file.h"
#include "io/file_io.h"
#include "io/output_file.h"
#include "io/text_output.h"
#include "jobs/output_naming.h"
#include "preview/font_preview.h"
#include "preview/image_preview.h"
#include "preview/png_writer.h"
#include "preview/terminal_art.h"

namespace {

// Parse errors carry a line number, so the reason reads as "line N: " followed by the table
// reader's reason.
JobResult refuse_table(const TableError& error, JobReport& report) {
    return job_failed(report, JobResult::InvalidTable, "line " + std::to_string(error.line) + ": " + error.reason);
}

// Sends `bytes`, made by `write`, to the preview's output: standard output,
// or a PNG file put in place whole.
JobResult deliver(const std::string& table_path, const PreviewOptions& options,
                  const std::function<bool(const ByteSink&)>& write, JobReport& report) {
    // An empty name means standard output. A file goes through ReplacingFile and is put in place
    // only by the commit: a failed open is OutputNotCreated, a failed write or commit is
    // WriteFailed.
    const std::string output = preview_output(table_path, options);
    if (output.empty()) {
        if (!write(standard_output_sink())) {
            return job_failed(report, JobResult::WriteFailed, "cannot write the preview to standard output");
        }
        return JobResult::Done;
    }
    ReplacingFile file;
    if (!replacing_file_open(file, path_from_name(output))) {
        return job_failed(report, JobResult::OutputNotCreated, "cannot create " + output);
    }
    if (!write(replacing_file_sink(file)) || !replacing_file_commit(file)) {
        return job_failed(report, JobResult::WriteFailed, "cannot write " + output);
    }
    return JobResult::Done;
}

JobResult draw_font(std::string_view text, const PreviewOptions& options, const CanvasLimits& limits,
                    PreviewDrawing& drawing, JobReport& report) {
    FontTableContents table;
    TableError error;
    if (!read_font_table(text, table, error)) return refuse_table(error, report);
    const FontMetrics& m = table.metrics;
    report.notes.push_back("font table " + table.name + "$: glyphs " + std::to_string(m.glyph_width) + " x " +
                           std::to_string(m.glyph_height) + ", " + std::to_string(table.record_count()) +
                           " records of " + std::to_string(m.bytes_per_glyph) + " bytes (" + font_table_codes(table) +
                           ")");
    if (const std::string lost = lost_pixels_warning(m); !lost.empty()) report.warnings.push_back(lost);
    // An explicit --scale wins; otherwise the terminal draws at 1 and a PNG at font_preview_scale,
    // 4.
    drawing.scale = options.scale != 0 ? options.scale : options.show ? 1 : font_preview_scale;
    // --text takes precedence over --show: the line is drawn into the canvas either way, and with
    // no sheet set, write_art later draws that canvas.
    if (options.text) {
        std::string problem;
        if (!font_text_line(table, *options.text, drawing.scale, limits, drawing.canvas, problem)) {
            return job_failed(report, JobResult::NothingToDraw, problem);
        }
        return JobResult::Done;
    }
    if (options.show) {
        const ArtSize size = font_sheet_art_size(table, drawing.scale);
        const std::string problem = preview_size_problem(size.width, size.height, drawing.scale, limits);
        if (!problem.empty()) return job_failed(report, JobResult::NothingToDraw, problem);
        // On the terminal the sheet is not drawn into a canvas. The table itself is kept and drawn
        // from its records, and the canvas stays empty.
        drawing.sheet = std::move(table);
        return JobResult::Done;
    }
    if (const std::string problem = font_sheet_size_problem(table, drawing.scale, limits); !problem.empty()) {
        return job_failed(report, JobResult::NothingToDraw, problem);
    }
    drawing.canvas = font_sheet(table);
    return JobResult::Done;
}

JobResult draw_image(std::string_view text, const PreviewOptions& options, const CanvasLimits& limits,
                     PreviewDrawing& drawing, JobReport& report) {
    ImageTableContents table;
    TableError error;
    if (!read_image_table(text, table, error)) return refuse_table(error, report);
    // The summary is added before --text is refused, so the report still describes the table that
    // was read.
    report.notes.push_back("image table " + table.name + "$: " + std::to_string(table.width) + " x " +
                           std::to_string(table.height) + " pixels, " +
                           std::to_string(std::uint64_t{table.width} * table.height) + " in all, " +
                           (table.flash ? "in flash memory (constant flash)" : "a plain constant"));
    if (options.text) {
        return job_failed(report, JobResult::NothingToDraw,
                          "--text draws a line of a font, and this is an image table");
    }
    drawing.scale = options.scale != 0 ? options.scale : picture_preview_scale;
    drawing.picture = true;
    // Width and height are multiplied by the scale in 64 bits, so a large table at a large scale
    // cannot wrap before the limits are checked. Pictures default to scale 1, on the terminal too.
    const std::string problem = preview_size_problem(
        std::uint64_t{table.width} * drawing.scale, std::uint64_t{table.height} * drawing.scale, drawing.scale, limits);
    if (!problem.empty()) return job_failed(report, JobResult::NothingToDraw, problem);
    drawing.canvas = image_picture(table);
    return JobResult::Done;
}

// The drawing as text art, onto `out` as it is made.
void write_art(const PreviewDrawing& drawing, TextOutput& out) {
    if (drawing.sheet) {
        write_font_sheet_art(*drawing.sheet, drawing.scale, out);
    } else if (drawing.picture) {
        write_picture_art(drawing.canvas, drawing.scale, out);
    } else {
        write_font_art(drawing.canvas, drawing.scale, out);
    }
}

}  // namespace

JobResult draw_table(std::string_view text, const PreviewOptions& options, const CanvasLimits& limits,
                     PreviewDrawing& drawing, JobReport& report) {
    // An empty input is refused before detection, and a font table is tried before an image table.
    if (text.empty()) return job_failed(report, JobResult::InvalidTable, "it is empty");
    if (is_font_table_text(text)) return draw_font(text, options, limits, drawing, report);
    if (is_image_table_text(text)) return draw_image(text, options, limits, drawing, report);
    return job_failed(report, JobResult::InvalidTable,
                      "not a table that basconst writes: a font table begins with \"// KL_UNIT2 type font file\", an "
                      "image table with an empty line and \"constant\"");
}

std::string preview_output(const std::string& table_path, const PreviewOptions& options) {
    // --show and an output of "-" both mean standard output. Otherwise an empty output puts a .png
    // beside the table: art/logo.bas previews to art/logo.png.
    if (options.show || options.output == "-") return {};
    return options.output.empty() ? output_beside(table_path, ".png") : options.output;
}

JobResult preview_table(const std::string& table_path, const PreviewOptions& options, JobReport& report) {
    // The output is checked before the table is read, so a refused output fails without reading
    // the input. Nothing is checked for standard output.
    if (const std::string output = preview_output(table_path, options); !output.empty()) {
        if (const std::string refusal =
                output_refusal(output, table_path, "the preview would replace the table itself; name it with --output");
            !refusal.empty()) {
            return job_failed(report, JobResult::OutputNotCreated, refusal);
        }
    }
    ByteBuffer bytes;
    if (const JobResult read = read_input_file(table_path, table_stream_limit, bytes, report); read != JobResult::Done)
        return read;
    PreviewDrawing drawing;
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    // The bounds are chosen before drawing so that draw_table can refuse a preview too large for
    // where it goes.
    const CanvasLimits& limits = options.show ? terminal_preview_limits : png_preview_limits;
    if (const JobResult drawn = draw_table(text, options, limits, drawing, report); drawn != JobResult::Done) {
        return drawn;
    }
    if (options.show) {
        // Text art goes to the sink as write_art makes it and is flushed once; the flush's result
        // is what deliver sees.
        return deliver(
            table_path, options,
            [&drawing](const ByteSink& sink) {
                TextOutput out = text_output_open(sink);
                write_art(drawing, out);
                return text_output_flush(out);
            },
            report);
    }
    return deliver(
        table_path, options,
        [&drawing](const ByteSink& sink) { return write_png(drawing.canvas, drawing.scale, sink); }, report);
}
