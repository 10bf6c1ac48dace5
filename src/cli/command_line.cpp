/*
 * Runs the long-option command line. parse_options fills an Options; help and version print their
 * text and return at once. Every other mode first has the files it plans to write checked for
 * clashes, and only then runs its job on each input in turn through run_mode, whose report is
 * printed through report_lines. A usage problem returns 2, any input whose job is not Done makes
 * the run return 1, and otherwise it returns 0. output_clash can only be as good as outputs_of,
 * which must name the files each job will actually write.
 */
#include "cli/command_line.h"

#include <map>
#include <new>
#include <utility>
#include <vector>

#include "cli/console.h"
#include "jobs/job_options.h"
#include "jobs/options.h"
#include "jobs/report_lines.h"
#include "io/file_io.h"
#include "io/output_file.h"

#ifndef BASCONST_VERSION
#error "the build gives the program's version as BASCONST_VERSION"
#endif

// The --help text, printed as it stands; parse_options is separate, so options added there must be
// described here by hand.
const char* const usage_text =
    "Usage: basconst --font FILE... [--size PX] [--face N] [--output FILE] [--name NAME] [--bff]\n"
    "       basconst --image FILE... [--output FILE] [--name NAME] [--background RRGGBB] [--dither]\n"
    "                [--rotate 90|180|270] [--flip h|v] [--resize WxH] [--fit contain|cover|stretch]\n"
    "                [--filter catmull-rom|nearest]\n"
    "       basconst --preview TABLE... [--output FILE] [--scale N] [--text STRING] [--show]\n"
    "       basconst --help | --version\n"
    "       basconst -f NAME | -b NAME\n"
    "\n"
    "basconst turns fonts and pictures into constant tables for the device's BASIC,\n"
    "and shows what the device will draw from a table.\n"
    "\n"
    "  --font FILE...       each font to a font table beside it (font.ttf gives font.bas):\n"
    "                       TrueType, OpenType, WOFF, BDF, PCF, Windows FNT/FON and BFF\n"
    "    --size PX          the pixel size; required for scalable fonts, the strike of\n"
    "                       a bitmap font (its first when not given)\n"
    "    --face N           the face of a collection (.ttc), from 0\n"
    "    --bff              also write the drawn font as a BFF file beside the table\n"
    "  --image FILE...      each picture to an image table beside it (logo.png gives\n"
    "                       logo.bas): PNG and BMP of every kind, JPEG (turned by its\n"
    "                       EXIF orientation), GIF and WebP (of an animation, the first)\n"
    "    --background RRGGBB  the colour transparent pixels show (default 000000)\n"
    "    --dither           Floyd-Steinberg dithering to the device's 6 bits a channel\n"
    "                       (without it, each channel's top 6 bits, as -b takes them)\n"
    "    --rotate 90|180|270  turn the picture clockwise (after turning it as a\n"
    "                       camera's EXIF orientation says)\n"
    "    --flip h|v         then mirror it left-right (h) or top-bottom (v)\n"
    "    --resize WxH       then scale it to fit W x H pixels (160x128), or to one\n"
    "                       side (160x, x128) keeping the aspect ratio\n"
    "    --fit contain|cover|stretch  how WxH is filled: the whole picture inside\n"
    "                       it (default), the box filled and the centre kept, or\n"
    "                       stretched to it\n"
    "    --filter catmull-rom|nearest  the Catmull-Rom cubic in linear light\n"
    "                       (default), or the nearest pixel for pixel art\n"
    "  --preview TABLE...   draw each font table or image table (.bas) as the device\n"
    "                       shows it: a PNG beside the table (logo.bas gives logo.png)\n"
    "    --scale N          draw every pixel as an N x N block (1 to 100; default 4\n"
    "                       for fonts, 1 for pictures)\n"
    "    --text STRING      for a font: one line of this text instead of every glyph\n"
    "    --show             print the preview on the terminal instead of a PNG\n"
    "  -o, --output FILE    the file to write (one input only); for --preview, -\n"
    "                       writes the PNG to standard output\n"
    "  --name NAME          the table's constant (one input only); by default the\n"
    "                       output's name, every character but a-z, A-Z, 0-9 and _ as _\n"
    "  --help               this text\n"
    "  --version            the program's name and version\n"
    "\n"
    "The classic command line:\n"
    "  -f NAME              the BFF font NAME.bff to a font table, <base name>.bas\n"
    "  -b NAME              the 24-bit BMP NAME.bmp to an image table, NAME.bas\n"
    "\n"
    "Outputs appear whole or not at all. Exit status: 0 all done, 1 some input\n"
    "failed, 2 usage error.\n";

namespace {

// Notes come first, then warnings, then the error line if there is one, each through
// print_error_line.
void print_report(const std::string& file, const JobReport& report, JobResult result) {
    const ReportLines lines = report_lines(file, report, result);
    for (const std::string& line : lines.notes) print_error_line(line);
    for (const std::string& line : lines.warnings) print_error_line(line);
    if (!lines.error.empty()) print_error_line(lines.error);
}

// The mode's job on one input. Memory that runs out where the job does not
// report it itself ends this input's job, as "no memory", not the program:
// what the job had allocated is released on the way out, and its temporary
// output removed.
JobResult run_mode(const Options& options, const std::string& input, JobReport& report) {
    // Image and Font have their own jobs; every other mode that reaches here goes to
    // preview_table.
    try {
        if (options.mode == Mode::Image) return convert_image_file(input, image_file_options(options), report);
        if (options.mode == Mode::Font) return convert_font_file(input, font_file_options(options), report);
        return preview_table(input, preview_options(options), report);
    } catch (const std::bad_alloc&) {
        // job_failed puts the reason into the report, so print_report shows a lack of memory like
        // any failure the job reports itself.
        return job_failed(report, JobResult::NoMemory, no_memory_reason(options.mode));
    }
}

// --help and --version: every write to standard output is checked, and one
// that fails (a full disk) fails the run, as in GNU tools.
int print_answer(std::string_view text) {
    // Status 0 only when print_output reports success; otherwise a line on the error channel and
    // status 1.
    if (print_output(text)) return 0;
    print_error_line("basconst: cannot write to standard output");
    return 1;
}

// The files the mode's job writes for one input.
std::vector<std::string> outputs_of(const Options& options, const std::string& input) {
    if (options.mode == Mode::Image) return {image_file_output(input, image_file_options(options))};
    if (options.mode == Mode::Font) return font_file_outputs(input, font_file_options(options));
    // An empty name from preview_output claims no file, so it can never clash.
    std::string png = preview_output(input, preview_options(options));
    if (png.empty()) return {};
    return {std::move(png)};
}

// Two inputs of one run that would write one file, or one that would write
// over another's input: the run is refused before anything is written, for
// the later job would silently undo the earlier one's work.
std::string output_clash(const Options& options) {
    std::map<OutputKey, std::pair<std::size_t, std::string>> written;  // by whom, under which name
    // Each input that has a file identity maps to its index; inputs without one are left out and
    // so can never count as overwritten.
    std::map<FileIdentity, std::size_t> read;
    for (std::size_t i = 0; i < options.inputs.size(); ++i) {
        // emplace keeps the first index when two inputs name the same file.
        if (const auto input = file_identity(path_from_name(options.inputs[i]))) read.emplace(*input, i);
    }
    for (std::size_t i = 0; i < options.inputs.size(); ++i) {
        for (const std::string& output : outputs_of(options, options.inputs[i])) {
            // Outputs are compared by output_key, not by their text.
            const OutputKey key = output_key(path_from_name(output));
            // try_emplace leaves the first claimant in place; added is false when any earlier
            // output, of this input or another, already holds the key.
            const auto [earlier, added] = written.try_emplace(key, i, output);
            // A repeat within one input can only come from the font job, the only mode whose list
            // can hold two files, the table and the BFF file.
            if (!added && earlier->second.first == i) return "the table and the BFF file would both be " + output;
            // Example: image inputs logo.png and logo.bmp both give logo.bas, so the run is
            // refused with "logo.png and logo.bmp would both write logo.bas".
            if (!added) {
                return options.inputs[earlier->second.first] + " and " + options.inputs[i] + " would both write " +
                       earlier->second.second;
            }
            // Only outputs of the File kind carry an identity to compare with the inputs; any
            // other kind never matches a reader.
            const auto reader = key.kind == OutputKey::Kind::File ? read.find(key.identity) : read.end();
            // An output that is this input's own file is not refused here; overwriting the file of
            // any other input is, whether that input comes earlier or later.
            if (reader != read.end() && reader->second != i) {
                return options.inputs[i] + " would write " + output + " over the input " +
                       options.inputs[reader->second];
            }
        }
    }
    return {};
}

}  // namespace

int run_command_line(std::span<const std::string> arguments) {
    Options options;
    std::string problem;
    // Element 0, the program's name, is dropped before parsing; an empty span is passed on as it
    // is.
    if (!parse_options(arguments.subspan(arguments.empty() ? 0 : 1), options, problem)) {
        print_error_line(usage_error_line(problem));
        return 2;
    }
    // Help and Version end the run here; every other mode, None included, goes on to the clash
    // check and the jobs.
    switch (options.mode) {
        case Mode::Help:
            return print_answer(usage_text);
        case Mode::Version:
            return print_answer("basconst " BASCONST_VERSION "\n");
        case Mode::Preview:
        case Mode::Font:
        case Mode::Image:
        case Mode::None:
            break;
    }
    // The check covers every input before the first job runs, so a refused run writes nothing at
    // all.
    if (const std::string clash = output_clash(options); !clash.empty()) {
        print_error_line(usage_error_line(clash));
        return 2;
    }
    // Called once for the whole run, before the first preview can be printed to the terminal.
    if (options.show) prepare_terminal();
    int status = 0;
    // A failed input does not stop the loop: the rest still run, and the exit status becomes 1.
    for (const std::string& input : options.inputs) {
        // A fresh report for each input, so one job's notes and warnings never appear under
        // another file.
        JobReport report;
        const JobResult result = run_mode(options, input, report);
        print_report(input, report, result);
        if (result != JobResult::Done) status = 1;
    }
    return status;
}
