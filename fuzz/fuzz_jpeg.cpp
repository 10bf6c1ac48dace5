// JPEG reading from arbitrary bytes, checked against libjpeg-turbo's own
// decoding of the same bytes (tests/models/library_readings.h, whole
// pictures through the plainest calls), and the EXIF orientation.
//
// Besides the sanitizers' own findings, a result that breaks one of these
// rules is a finding:
// - a refusal has a reason; an accepted picture fills width x height x 4
//   bytes, opaque, and its orientation is 1 to 8;
// - a JPEG the converter reads, libjpeg decodes to the same pixels without
//   warning that its data end early;
// - a JPEG libjpeg decodes without that warning is read, or refused for its
//   size (a side past 65,535, a claim past what its bytes hold, libjpeg's
//   memory limit).
// Pictures of more than 4,194,304 pixels are passed over, to keep the
// fuzzer fast and its memory small.
#include <cstdint>
#include <span>
#include <string>

#include "fuzz_check.h"
#include "image/exif_orientation.h"
#include "image/jpeg_reader.h"
#include "library_readings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> file(data, size);
    const std::uint8_t orientation = jpeg_exif_orientation(file);
    fuzz_check(orientation >= 1 && orientation <= 8, "the orientation is 1 to 8");
    constexpr std::uint64_t most_pixels = std::uint64_t{1} << 22;
    const model::LibraryReading libjpeg = model::read_jpeg_with_libjpeg(file, most_pixels);
    if (std::uint64_t{libjpeg.width} * libjpeg.height > most_pixels) return 0;
    RgbaPicture picture;
    PictureHead head;
    const PictureSink gathering = gather_picture(picture);
    const PictureSink sink{[&](const PictureHead& given) {
                               head = given;
                               gathering.begin(given);
                           },
                           gathering.row};
    PictureReading reading;
    const PictureResult result = read_jpeg_rows(file, sink, reading);
    const bool libjpeg_whole = libjpeg.read && !libjpeg.data_ended;
    if (result != PictureResult::Read) {
        fuzz_check(!reading.problem.empty(), "a refusal has a reason");
        fuzz_check(
            !libjpeg_whole || result == PictureResult::NoMemory || reading.problem.starts_with("the header claims") ||
                reading.problem.starts_with("the picture is") || reading.problem.starts_with("decoding it takes more"),
            "a JPEG libjpeg decodes whole is read");
        return 0;
    }
    fuzz_check(picture.rgba.size() == std::size_t{4} * picture.width * picture.height, "the picture is whole");
    fuzz_check(!reading.has_alpha, "a JPEG is opaque");
    fuzz_check(head.orientation == orientation, "the head carries the EXIF orientation");
    fuzz_check(libjpeg_whole, "a JPEG the converter reads, libjpeg decodes whole");
    fuzz_check(libjpeg.width == picture.width && libjpeg.height == picture.height &&
                   std::equal(libjpeg.rgba.begin(), libjpeg.rgba.end(), picture.rgba.begin(), picture.rgba.end()),
               "the pixels are those of libjpeg's own decoding");
    return 0;
}
