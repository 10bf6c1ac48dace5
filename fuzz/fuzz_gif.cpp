// GIF reading from arbitrary bytes.
//
// Besides the sanitizers' own findings, a result that breaks one of these
// rules is a finding:
// - a refusal has a reason;
// - an accepted picture fills width x height x 4 bytes, its screen (the
//   header's, or the image's edges for a screen of no size), with at least
//   one image counted;
// - it is said to have transparency exactly when some pixel is not opaque,
//   and a transparent pixel is (0, 0, 0, 0).
// Screens of more than 4,194,304 pixels are passed over, to keep the fuzzer
// fast.
#include <algorithm>
#include <cstdint>
#include <span>
#include <string>

#include "fuzz_check.h"
#include "image/gif_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> file(data, size);
    std::uint32_t screen_width = 0;
    std::uint32_t screen_height = 0;
    if (size >= 10) {
        screen_width = std::uint32_t{data[6]} | std::uint32_t{data[7]} << 8;
        screen_height = std::uint32_t{data[8]} | std::uint32_t{data[9]} << 8;
        if (std::uint64_t{screen_width} * screen_height > (std::uint64_t{1} << 22)) return 0;
    }
    RgbaPicture picture;
    PictureReading reading;
    const PictureResult result = read_gif_rows(file, gather_picture(picture), reading);
    if (result != PictureResult::Read) {
        fuzz_check(!reading.problem.empty(), "a refusal has a reason");
        return 0;
    }
    fuzz_check(picture.rgba.size() == std::size_t{4} * picture.width * picture.height, "the picture is whole");
    fuzz_check(
        (screen_width == 0 || picture.width == screen_width) && (screen_height == 0 || picture.height == screen_height),
        "the picture is the screen");
    fuzz_check(reading.images >= 1, "an image is counted");
    bool transparent = false;
    for (std::size_t at = 0; at < picture.rgba.size(); at += 4) {
        if (picture.rgba[at + 3] == 255) continue;
        transparent = true;
        fuzz_check(picture.rgba[at + 3] == 0 && picture.rgba[at] == 0 && picture.rgba[at + 1] == 0 &&
                       picture.rgba[at + 2] == 0,
                   "a pixel is opaque or wholly transparent");
    }
    fuzz_check(reading.has_alpha == transparent, "transparency is told as it is");
    return 0;
}
