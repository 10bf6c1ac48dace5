#include "web/web_jobs.h"

#include <algorithm>
#include <initializer_list>
#include <new>
#include <optional>
#include <utility>

#include "jobs/job_options.h"
#include "jobs/options.h"
#include "jobs/report_lines.h"
#include "io/byte_sink.h"
#include "jobs/output_naming.h"

namespace {

// The job's lines into `web`, whose arguments stay.
void take_lines(WebReport& web, const std::string& file, const JobReport& report, JobResult result) {
    ReportLines lines = report_lines(file, report, result);
    web.ok = result == JobResult::Done;
    web.notes = std::move(lines.notes);
    web.warnings = std::move(lines.warnings);
    web.error = std::move(lines.error);
}

// Reads `arguments` (a mode and its options, each value a word of its own,
// which the parser takes whatever it begins with) as the command line does,
// with the file first, or last after `--` should its name begin with `-`, so
// that no file name is taken for an option. What it read is kept in the
// report: the page's command line.
bool parse(const std::vector<std::string>& arguments, const std::string& file_name, Options& options,
           WebReport& report) {
    report.arguments = {arguments.front()};
    if (file_name.starts_with("-")) {
        report.arguments.insert(report.arguments.end(), arguments.begin() + 1, arguments.end());
        report.arguments.insert(report.arguments.end(), {"--", file_name});
    } else {
        report.arguments.push_back(file_name);
        report.arguments.insert(report.arguments.end(), arguments.begin() + 1, arguments.end());
    }
    std::string problem;
    if (parse_options(report.arguments, options, problem)) return true;
    report.ok = false;
    report.error = usage_error_line(problem);
    return false;
}

// Each option whose field is filled, followed by the field.
void add_fields(std::vector<std::string>& arguments,
                std::initializer_list<std::pair<const char*, std::string_view>> fields) {
    for (const auto& [option, value] : fields) {
        if (!value.empty()) arguments.insert(arguments.end(), {option, std::string(value)});
    }
}

// The table's name beside the input and its constant, as the command line
// names them when no --output is given.
bool name_table(const std::string& file_name, const std::optional<std::string>& name, WebConversion& conversion) {
    conversion.table_name = output_beside(file_name, ".bas");
    JobReport report;
    if (constant_name(conversion.table_name, name, conversion.constant, report.reason)) return true;
    take_lines(conversion.report, file_name, report, JobResult::InvalidName);
    return false;
}

// A failure for want of memory, anywhere the library did not report it itself.
void no_memory(WebReport& web, const std::string& file, std::string reason) {
    JobReport report;
    report.reason = std::move(reason);
    take_lines(web, file, report, JobResult::NoMemory);
}

// After a bad_alloc: nothing of the job's result kept but what it read.
template <typename Result>
void start_over(Result& result) {
    std::vector<std::string> arguments = std::move(result.report.arguments);
    result = Result{};
    result.report.arguments = std::move(arguments);
}

// Runs a job of the page: `arguments` gives the command line's words for it,
// which are read as the command line reads them, and `job` does the rest
// with the options read. Memory running out anywhere is the job's failure,
// in the program's words, with nothing kept but what was read.
template <typename Result, typename Arguments, typename Job>
Result run_web_job(const std::string& file_name, Mode mode, const Arguments& arguments, const Job& job) {
    Result result;
    try {
        Options options;
        if (parse(arguments(), file_name, options, result.report)) job(options, result);
    } catch (const std::bad_alloc&) {
        start_over(result);
        no_memory(result.report, file_name, no_memory_reason(mode));
    }
    return result;
}

// The canvas at `scale` as RGBA, every pixel a scale x scale block.
void scaled_rgba(const Canvas& canvas, std::uint32_t scale, WebPreview& preview) {
    preview.width = canvas.width * scale;
    preview.height = canvas.height * scale;
    const std::size_t row_bytes = std::size_t{4} * preview.width;
    preview.rgba.resize(row_bytes * preview.height);
    std::vector<std::uint8_t> row(std::size_t{3} * preview.width);
    for (std::uint32_t y = 0; y < canvas.height; ++y) {
        canvas_scaled_row(canvas, scale, y, row.data());
        std::uint8_t* out = preview.rgba.data() + row_bytes * y * scale;
        for (std::size_t x = 0; x < preview.width; ++x) {
            out[4 * x] = row[3 * x];
            out[4 * x + 1] = row[3 * x + 1];
            out[4 * x + 2] = row[3 * x + 2];
            out[4 * x + 3] = 255;
        }
        for (std::uint32_t copy = 1; copy < scale; ++copy) std::copy(out, out + row_bytes, out + row_bytes * copy);
    }
}

}  // namespace

WebReport web_no_memory_to_read(const std::string& file_name) {
    WebReport web;
    no_memory(web, file_name, "no memory to read it");
    return web;
}

WebConversion web_convert_font(std::span<const std::uint8_t> bytes, const std::string& file_name,
                               const WebFontFields& fields) {
    const auto arguments = [&fields] {
        std::vector<std::string> words{"--font"};
        add_fields(words, {{"--size", fields.size}, {"--face", fields.face}, {"--name", fields.name}});
        return words;
    };
    return run_web_job<WebConversion>(
        file_name, Mode::Font, arguments, [&](const Options& options, WebConversion& conversion) {
            const FontFileOptions font = font_file_options(options);
            if (!name_table(file_name, font.name, conversion)) return;
            conversion.bff_name = output_beside(conversion.table_name, ".bff");
            FontConversion made;
            JobReport report;
            const JobResult result = convert_font_bytes(bytes, is_bff_name(file_name), conversion.constant, font.source,
                                                        true, string_sink(conversion.table), made, report);
            take_lines(conversion.report, file_name, report, result);
            conversion.bff = std::move(made.bff);
        });
}

WebConversion web_convert_picture(std::span<const std::uint8_t> bytes, const std::string& file_name,
                                  const WebPictureFields& fields) {
    const auto arguments = [&fields] {
        std::vector<std::string> words{"--image"};
        add_fields(words, {{"--background", fields.background}});
        if (fields.dither) words.push_back("--dither");
        add_fields(words, {{"--name", fields.name}});
        if (!fields.width.empty() || !fields.height.empty()) {
            words.insert(words.end(), {"--resize", fields.width + "x" + fields.height});
        }
        add_fields(
            words,
            {{"--fit", fields.fit}, {"--filter", fields.filter}, {"--rotate", fields.rotate}, {"--flip", fields.flip}});
        return words;
    };
    return run_web_job<WebConversion>(
        file_name, Mode::Image, arguments, [&](const Options& options, WebConversion& conversion) {
            ImageFileOptions image = image_file_options(options);
            image.geometry_max_pixels = web_geometry_max_pixels;
            if (!name_table(file_name, image.name, conversion)) return;
            ImageConversion made;
            JobReport report;
            const JobResult result =
                convert_image_bytes(bytes, conversion.constant, image, string_sink(conversion.table), made, report);
            take_lines(conversion.report, file_name, report, result);
            if (result != JobResult::Done) conversion.table.clear();
        });
}

WebPreview web_preview(std::string_view table, const std::string& table_name, const WebPreviewFields& fields) {
    const auto arguments = [&fields] {
        std::vector<std::string> words{"--preview"};
        add_fields(words, {{"--scale", fields.scale}, {"--text", fields.text}});
        return words;
    };
    return run_web_job<WebPreview>(
        table_name, Mode::Preview, arguments, [&](const Options& options, WebPreview& preview) {
            PreviewDrawing drawing;
            JobReport report;
            // Where the command line refuses a PNG too large, the page refuses a
            // canvas too large, in the same words.
            const JobResult result = draw_table(table, preview_options(options), web_canvas_limits, drawing, report);
            take_lines(preview.report, table_name, report, result);
            if (result == JobResult::Done) scaled_rgba(drawing.canvas, drawing.scale, preview);
        });
}
