/*
 * Chooses a reader by a file's first bytes and gives it the sink, turning each reader's outcome
 * into a PictureResult with a message that names the kind of file. The PNG and BMP readers report
 * through their own status types and a local problem string, which are translated here. The JPEG,
 * GIF and WebP readers fill PictureReading themselves; with_kind only prefixes their refusals. The
 * checks run in the order PNG, BMP, JPEG, GIF, WebP.
 */
#include "image/picture_reader.h"

#include "bmp/bmp_picture.h"
#include "image/gif_reader.h"
#include "image/jpeg_reader.h"
#include "image/png_reader.h"
#include "image/webp_reader.h"

namespace {

PictureResult refused(PictureReading& reading, std::string problem) {
    reading.problem = std::move(problem);
    return PictureResult::Refused;
}

PictureResult read_png_picture(std::span<const std::uint8_t> file, const PictureSink& sink, PictureReading& reading) {
    std::string problem;
    // The reader sets has_alpha directly in reading.
    switch (read_png_rows(file, sink, reading.has_alpha, problem)) {
        case PngResult::Read:
            return PictureResult::Read;
        case PngResult::NoMemory:
            // A memory failure keeps the reader's bare reason, with no prefix naming the kind.
            reading.problem = problem;
            return PictureResult::NoMemory;
        case PngResult::Refused:
            break;
    }
    return refused(reading, "not a PNG picture basconst can read: " + problem);
}

PictureResult read_bmp_picture(std::span<const std::uint8_t> file, const PictureSink& sink, PictureReading& reading) {
    std::string problem;
    ByteSource source = memory_source(file);
    switch (bmp_read_picture_rows(source, sink, reading.has_alpha, problem)) {
        case BmpStatus::Success:
            return PictureResult::Read;
        case BmpStatus::NoMemory:
            reading.problem = "no memory for the picture: " + problem;
            return PictureResult::NoMemory;
        // Every BmpStatus other than these two counts as a refusal.
        default:
            break;
    }
    return refused(reading, "not a BMP picture basconst can read: " + problem);
}

// A reader of its own gives its bare reason; the message says what the file
// was taken for.
PictureResult with_kind(PictureResult result, PictureReading& reading) {
    // Only refusals get the prefix; a NoMemory message stays as the reader wrote it.
    if (result == PictureResult::Refused)
        reading.problem = "not a " + reading.kind + " picture basconst can read: " + reading.problem;
    return result;
}

}  // namespace

PictureResult read_picture(std::span<const std::uint8_t> file, const PictureSink& sink, PictureReading& reading) {
    // Reset first so no kind or problem from an earlier call survives.
    reading = PictureReading{};
    if (is_png(file)) {
        reading.kind = "PNG";
        return read_png_picture(file, sink, reading);
    }
    // BMP is told apart by "BM" alone and is checked after PNG.
    if (file.size() >= 2 && file[0] == 'B' && file[1] == 'M') {
        reading.kind = "BMP";
        return read_bmp_picture(file, sink, reading);
    }
    if (is_jpeg(file)) {
        reading.kind = "JPEG";
        return with_kind(read_jpeg_rows(file, sink, reading), reading);
    }
    if (is_gif(file)) {
        reading.kind = "GIF";
        return with_kind(read_gif_rows(file, sink, reading), reading);
    }
    if (is_webp(file)) {
        reading.kind = "WebP";
        return with_kind(read_webp_rows(file, sink, reading), reading);
    }
    return refused(reading, "not a picture basconst reads: it reads PNG, BMP, JPEG, GIF and WebP files");
}
