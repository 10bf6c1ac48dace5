/*
 * Converts picture bytes into the image table text as a stream. read_picture decodes the file and
 * passes the head and each row through the geometry step, turned or resized when asked, to the
 * PictureSink built here. The head starts the reduction and the table, and each row is reduced or
 * passed straight through to the table. convert_image_file checks the output, names the constant,
 * reads the input and opens a replacing file, which it commits only when convert_image_bytes
 * returns Done.
 */
#include "jobs/image_job.h"

#include <cstdio>

#include "image/image_table.h"
#include "image/picture_reader.h"
#include "image/picture_reduction.h"
#include "jobs/input_file.h"
#include "io/file_io.h"
#include "io/output_file.h"
#include "io/text_output.h"
#include "jobs/output_naming.h"

namespace {

// Six uppercase hex digits, red first: Rgb{255,128,0} gives "FF8000". The buffer holds the six
// digits and the terminator.
std::string colour_text(Rgb colour) {
    char text[8];
    std::snprintf(text, sizeof text, "%02X%02X%02X", colour.red, colour.green, colour.blue);
    return text;
}

}  // namespace

JobResult convert_image_bytes(std::span<const std::uint8_t> file, const std::string& constant,
                              const ImageFileOptions& options, const ByteSink& sink, ImageConversion& result,
                              JobReport& report) {
    if (file.empty()) return job_failed(report, JobResult::InvalidPicture, "it is empty");
    // Each row goes from the reader through the reduction into the table as
    // it is decoded: the picture is never held whole.
    TextOutput out = text_output_open(sink);
    PictureHead head;
    PictureReduction reduction;
    ImageTableWriter table;
    // A refused row does not stop decoding. `whole` turns false once any row is refused, and the
    // result becomes WriteFailed at the end.
    bool whole = true;
    // The rows use the reduction, head and table set here, so the head has to come before any row.
    const PictureSink rows{[&](const PictureHead& picture) {
                               head = picture;
                               reduction = start_reduction(picture, options.background, options.dither);
                               table = image_table_begin(out, picture.width, picture.height, constant);
                           },
                           [&](std::span<const std::uint8_t> row) {
                               bool put = false;
                               // Reduced rows come out in RGB order. Rows that need no reduction
                               // are written in the reader's own channel order.
                               if (!rows_need_no_reduction(reduction)) {
                                   put = image_table_put_row<ChannelOrder::Rgb>(table, reduce_row(reduction, row));
                               } else if (head.layout == PixelLayout::Bgr) {
                                   put = image_table_put_row<ChannelOrder::Bgr>(table, row);
                               } else {
                                   put = image_table_put_row<ChannelOrder::Rgb>(table, row);
                               }
                               whole = put && whole;
                           }};
    // Turning and resizing sit between the reader and the table; a picture
    // neither turned nor resized streams through them.
    GeometryStep geometry{options.geometry, options.geometry_max_pixels, rows};
    PictureReading reading;
    // A refused picture can return here after part of the table was already sent to the sink.
    switch (read_picture(file, geometry_sink(geometry), reading)) {
        case PictureResult::Read:
            break;
        case PictureResult::NoMemory:
            return job_failed(report, JobResult::NoMemory, reading.problem);
        case PictureResult::Refused:
            return job_failed(report, JobResult::InvalidPicture, reading.problem);
    }
    // This comes before image_table_end, because a picture held whole to be turned or resized may
    // reach the rows only now.
    if (finish_geometry(geometry) == GeometryResult::NoMemory) {
        return job_failed(report, JobResult::NoMemory, "no memory to turn or resize the picture");
    }
    image_table_end(table);
    // The size in the note is the source's, before any turning or resizing; geometry_note adds
    // what was done to it.
    report.notes.push_back(
        reading.kind + ", " + std::to_string(geometry.source.width) + " x " + std::to_string(geometry.source.height) +
        " pixels" + geometry_note(geometry) +
        (reading.has_alpha ? ", transparency over " + colour_text(options.background) : "") +
        (options.dither ? ", dithered" : "") +
        (reading.images > 1 ? ", only the first of its " + std::to_string(reading.images) + " pictures" : ""));
    // head is what reached the rows, so flash placement follows the size the table was written at.
    result.flash = image_table_in_flash(head.width, head.height);
    return text_output_flush(out) && whole ? JobResult::Done : JobResult::WriteFailed;
}

std::string image_file_output(const std::string& path, const ImageFileOptions& options) {
    return options.output.empty() ? output_beside(path, ".bas") : options.output;
}

JobResult convert_image_file(const std::string& path, const ImageFileOptions& options, JobReport& report) {
    const std::string output = image_file_output(path, options);
    const std::string refusal =
        output_refusal(output, path, "the table would replace the picture itself; name it with --output");
    NamedInput input;
    if (const JobResult read = name_and_read(path, output, refusal, options.name, picture_stream_limit, input, report);
        read != JobResult::Done) {
        return read;
    }
    const std::string& constant = input.constant;
    // The table streams to its file (a large picture's text is several times
    // the picture), which is put in place only when complete.
    ReplacingFile file;
    // The file is opened before converting, because rows stream into it as they are decoded. A
    // failed open is OutputNotCreated, not WriteFailed.
    if (!replacing_file_open(file, path_from_name(output))) {
        return job_failed(report, JobResult::OutputNotCreated, "cannot create " + output);
    }
    ImageConversion result;
    const JobResult made =
        convert_image_bytes(input.bytes, constant, options, replacing_file_sink(file), result, report);
    // Done still needs the commit to put the file in place. Other failures never commit, so the
    // target is not replaced.
    if (made == JobResult::WriteFailed || (made == JobResult::Done && !replacing_file_commit(file))) {
        return job_failed(report, JobResult::WriteFailed, "cannot write " + output);
    }
    if (made != JobResult::Done) return made;
    report.notes.push_back("wrote " + output + " (constant " + constant + "$, " +
                           (result.flash ? "in flash memory" : "a plain constant") + ")");
    return JobResult::Done;
}
