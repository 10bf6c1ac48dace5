// WebP reading from arbitrary bytes, checked against libwebp's own decoding
// of the same bytes (tests/models/library_readings.h: WebPDecodeRGBA, or the
// first frame of WebPAnimDecoder).
//
// Besides the sanitizers' own findings, a result that breaks one of these
// rules is a finding:
// - a refusal has a reason; an accepted picture fills width x height x 4
//   bytes and is said to have transparency exactly when some pixel is not
//   opaque;
// - a WebP the converter reads, libwebp decodes to the same pixels, and one
//   libwebp decodes is read.
// Pictures whose header claims more than 4,194,304 pixels are passed over,
// to keep the fuzzer fast and its memory small.
#include <algorithm>
#include <cstdint>
#include <span>
#include <string>

#include <webp/decode.h>
#include <webp/demux.h>

#include "fuzz_check.h"
#include "image/webp_reader.h"
#include "library_readings.h"

namespace {

constexpr std::uint64_t most_pixels = std::uint64_t{1} << 22;

bool claims_too_much(std::span<const std::uint8_t> file) {
    WebPBitstreamFeatures features;
    if (WebPGetFeatures(file.data(), file.size(), &features) != VP8_STATUS_OK) return false;
    if (features.has_animation == 0)
        return static_cast<std::uint64_t>(features.width) * static_cast<std::uint64_t>(features.height) > most_pixels;
    const WebPData data{file.data(), file.size()};
    WebPDemuxer* demux = WebPDemux(&data);
    if (demux == nullptr) return false;
    const std::uint64_t pixels =
        std::uint64_t{WebPDemuxGetI(demux, WEBP_FF_CANVAS_WIDTH)} * WebPDemuxGetI(demux, WEBP_FF_CANVAS_HEIGHT);
    WebPDemuxDelete(demux);
    return pixels > most_pixels;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> file(data, size);
    if (claims_too_much(file)) return 0;
    RgbaPicture picture;
    PictureReading reading;
    const PictureResult result = read_webp_rows(file, gather_picture(picture), reading);
    const model::LibraryReading libwebp = model::read_webp_with_libwebp(file, most_pixels);
    if (result != PictureResult::Read) {
        fuzz_check(!reading.problem.empty(), "a refusal has a reason");
        fuzz_check(!libwebp.read || result == PictureResult::NoMemory, "a WebP libwebp decodes is read");
        return 0;
    }
    fuzz_check(picture.rgba.size() == std::size_t{4} * picture.width * picture.height, "the picture is whole");
    bool transparent = false;
    for (std::size_t at = 3; at < picture.rgba.size(); at += 4) transparent = transparent || picture.rgba[at] != 255;
    fuzz_check(reading.has_alpha == transparent, "transparency is told as it is");
    fuzz_check(libwebp.read, "a WebP the converter reads, libwebp decodes");
    fuzz_check(libwebp.width == picture.width && libwebp.height == picture.height &&
                   std::equal(libwebp.rgba.begin(), libwebp.rgba.end(), picture.rgba.begin(), picture.rgba.end()),
               "the pixels are those of libwebp's own decoding");
    return 0;
}
