#include "image/picture_reduction.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <vector>

namespace {

// The level whose value is nearest `value` (in sixteenths of an 8-bit step).
std::uint32_t nearest_level(std::int32_t value) {
    const std::int32_t clamped = std::clamp(value, 0, 255 * 16);
    // Levels stand for about 255/63 steps each: start from the estimate and
    // look at its neighbours.
    const auto estimate = static_cast<std::uint32_t>((clamped * 63 + 255 * 8) / (255 * 16));
    std::uint32_t best = estimate;
    for (const std::uint32_t level : {estimate == 0 ? 0u : estimate - 1, std::min(estimate + 1, 63u)}) {
        if (std::abs(level_value(level) * 16 - value) < std::abs(level_value(best) * 16 - value)) best = level;
    }
    return best;
}

}  // namespace

TablePicture reduce_picture(RgbaPicture&& picture, Rgb background, bool dither) {
    TablePicture table;
    table.width = picture.width;
    table.height = picture.height;
    table.bgr = std::move(picture.rgba);
    picture = RgbaPicture{};
    const std::array<std::uint8_t, 3> back = {background.red, background.green, background.blue};
    const std::size_t width = table.width;

    // Floyd-Steinberg: the error of a pixel goes 7/16 to the right, 3/16 down
    // left, 5/16 down and 1/16 down right. Errors are kept in sixteenths of an
    // 8-bit step, in integers, so that every build gives the same levels; a
    // row's errors to come, with a pixel of room on either side.
    std::vector<std::int32_t> current;
    std::vector<std::int32_t> next;
    if (dither) {
        current.assign(3 * (width + 2), 0);
        next.assign(3 * (width + 2), 0);
    }
    // Pixels are read as 4 bytes and written as 3 in the same buffer: the
    // write never passes the read.
    std::uint8_t* pixels = table.bgr.data();
    std::size_t read = 0;
    std::size_t written = 0;
    for (std::uint32_t y = 0; y < table.height; ++y) {
        for (std::size_t x = 0; x < width; ++x, read += 4, written += 3) {
            const std::uint8_t alpha = pixels[read + 3];
            std::array<std::uint8_t, 3> rgb = {pixels[read], pixels[read + 1], pixels[read + 2]};
            if (alpha != 255) {
                for (std::size_t c = 0; c < 3; ++c) rgb[c] = composite(rgb[c], alpha, back[c]);
            }
            if (dither) {
                for (std::size_t c = 0; c < 3; ++c) {
                    const std::size_t at = 3 * (x + 1) + c;
                    const std::int32_t wanted = rgb[c] * 16 + (current[at] + (current[at] >= 0 ? 8 : -8)) / 16;
                    const std::uint32_t level = nearest_level(wanted);
                    const std::int32_t error = wanted - level_value(level) * 16;
                    current[at + 3] += error * 7;
                    next[at - 3] += error * 3;
                    next[at] += error * 5;
                    next[at + 3] += error;
                    rgb[c] = static_cast<std::uint8_t>(level << 2);
                }
            }
            pixels[written] = rgb[2];
            pixels[written + 1] = rgb[1];
            pixels[written + 2] = rgb[0];
        }
        if (dither) {
            std::swap(current, next);
            std::fill(next.begin(), next.end(), 0);
        }
    }
    table.bgr.resize(written);
    return table;
}
