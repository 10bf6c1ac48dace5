/*
 * Converts a PNG or BMP file's bytes into an image table and writes it to a file.
 * convert_image_file picks the output path, checks the path and the constant's name, reads the
 * input, then streams the conversion into a ReplacingFile that is committed only when everything
 * succeeds. convert_image_bytes decodes the picture by its leading bytes, notes whether it has
 * transparency, reduces it over the background colour and writes the table rows through a
 * TextOutput. Every failure goes to the JobReport through job_failed.
 */
#include "image/image_file_job.h"

#include <cstdio>

#include "bmp/bmp_picture.h"
#include "image/image_table.h"
#include "image/picture_reduction.h"
#include "image/png_reader.h"
#include "input_file.h"
#include "io/file_io.h"
#include "io/output_file.h"
#include "io/text_output.h"
#include "output_naming.h"

namespace {

// Six uppercase hex digits, red first: red 255, green 0, blue 128 gives "FF0080". The buffer holds
// those six characters and snprintf's terminator.
std::string colour_text(Rgb colour) {
    char text[8];
    std::snprintf(text, sizeof text, "%02X%02X%02X", colour.red, colour.green, colour.blue);
    return text;
}

bool has_transparency(const RgbaPicture& picture) {
    // Alpha is every fourth byte, starting at index 3. A single pixel whose alpha is below 255
    // makes the picture count as transparent.
    for (std::size_t at = 3; at < picture.rgba.size(); at += 4) {
        if (picture.rgba[at] != 255) return true;
    }
    return false;
}

// Decodes the picture, of whichever kind its first bytes say.
JobResult decode_picture(std::span<const std::uint8_t> file, RgbaPicture& picture, std::string& kind,
                         JobReport& report) {
    std::string problem;
    if (is_png(file)) {
        kind = "PNG";
        switch (read_png(file, picture, problem)) {
            case PngResult::Read:
                return JobResult::Done;
            case PngResult::NoMemory:
                return job_failed(report, JobResult::NoMemory, problem);
            case PngResult::Refused:
                break;
        }
        return job_failed(report, JobResult::InvalidPicture, "not a PNG picture basconst can read: " + problem);
    }
    // BMP is recognised by its two-byte "BM" signature. Any status other than Success or NoMemory
    // falls through to the refusal below.
    if (file.size() >= 2 && file[0] == 'B' && file[1] == 'M') {
        kind = "BMP";
        BmpPicture bmp;
        switch (bmp_read_picture_from_memory(file, bmp, problem)) {
            case BmpStatus::Success:
                picture.width = bmp.width;
                picture.height = bmp.height;
                picture.rgba = std::move(bmp.rgba);
                return JobResult::Done;
            case BmpStatus::NoMemory:
                return job_failed(report, JobResult::NoMemory, "no memory for the picture: " + problem);
            default:
                break;
        }
        return job_failed(report, JobResult::InvalidPicture, "not a BMP picture basconst can read: " + problem);
    }
    // Neither signature matched, so nothing is decoded.
    return job_failed(report, JobResult::InvalidPicture, "not a picture basconst reads: it reads PNG and BMP files");
}

}  // namespace

JobResult convert_image_bytes(std::span<const std::uint8_t> file, const std::string& constant,
                              const ImageFileOptions& options, const ByteSink& sink, ImageConversion& result,
                              JobReport& report) {
    // An empty file is refused before any signature check.
    if (file.empty()) return job_failed(report, JobResult::InvalidPicture, "it is empty");
    RgbaPicture picture;
    std::string kind;
    if (const JobResult read = decode_picture(file, picture, kind, report); read != JobResult::Done) return read;
    // This must be measured before reduce_picture, which takes the picture by move and composites
    // it over the background.
    const bool transparent = has_transparency(picture);
    const TablePicture table = reduce_picture(std::move(picture), options.background, options.dither);
    report.notes.push_back(kind + ", " + std::to_string(table.width) + " x " + std::to_string(table.height) +
                           " pixels" + (transparent ? ", transparency over " + colour_text(options.background) : "") +
                           (options.dither ? ", dithered" : ""));
    // Size-derived, so it is known before writing and is reported by convert_image_file.
    result.flash = image_table_in_flash(table.width, table.height);
    TextOutput out = text_output_open(sink);
    const bool whole = write_image_table(
        table.width, table.height, [&table](std::uint32_t y) { return table.row(y); }, constant, out);
    // The flush runs even when a row was refused, and both must succeed for Done.
    return text_output_flush(out) && whole ? JobResult::Done : JobResult::WriteFailed;
}

std::string image_file_output(const std::string& path, const ImageFileOptions& options) {
    return options.output.empty() ? output_beside(path, ".bas") : options.output;
}

JobResult convert_image_file(const std::string& path, const ImageFileOptions& options, JobReport& report) {
    const std::string output = image_file_output(path, options);
    // A non-empty refusal stops the job before the input is read or any file is created.
    if (const std::string refusal =
            output_refusal(output, path, "the table would replace the picture itself; name it with --output");
        !refusal.empty()) {
        return job_failed(report, JobResult::OutputNotCreated, refusal);
    }
    std::string constant;
    std::string problem;
    if (!constant_name(output, options.name, constant, problem))
        return job_failed(report, JobResult::InvalidName, problem);
    ByteBuffer bytes;
    if (const JobResult read = read_input_file(path, picture_stream_limit, bytes, report); read != JobResult::Done)
        return read;
    // The table streams to its file (a large picture's text is several times
    // the picture), which is put in place only when complete.
    ReplacingFile file;
    if (!replacing_file_open(file, path_from_name(output))) {
        return job_failed(report, JobResult::OutputNotCreated, "cannot create " + output);
    }
    ImageConversion result;
    const JobResult made = convert_image_bytes(bytes, constant, options, replacing_file_sink(file), result, report);
    // A write failure inside the conversion and a failed commit after a successful one both report
    // as "cannot write".
    if (made == JobResult::WriteFailed || (made == JobResult::Done && !replacing_file_commit(file))) {
        return job_failed(report, JobResult::WriteFailed, "cannot write " + output);
    }
    // A picture that was refused or found invalid leaves the file uncommitted and returns its own
    // result.
    if (made != JobResult::Done) return made;
    report.notes.push_back("wrote " + output + " (constant " + constant + "$, " +
                           (result.flash ? "in flash memory" : "a plain constant") + ")");
    return JobResult::Done;
}
