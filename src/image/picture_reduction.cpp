#include "image/picture_reduction.h"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace {

// The level whose value is nearest `value` (in sixteenths of an 8-bit step).
std::uint32_t nearest_level(std::int32_t value) {
    const std::int32_t clamped = std::clamp(value, 0, 255 * 16);
    // Levels stand for about 255/63 steps each: start from the estimate and
    // look at its neighbours.
    const auto estimate = static_cast<std::uint32_t>((clamped * 63 + 255 * 8) / (255 * 16));
    std::uint32_t best = estimate;
    for (const std::uint32_t level : {estimate == 0 ? 0u : estimate - 1, std::min(estimate + 1, 63u)}) {
        if (std::abs(channel_from_6_bits(level) * 16 - value) < std::abs(channel_from_6_bits(best) * 16 - value))
            best = level;
    }
    return best;
}

}  // namespace

PictureReduction start_reduction(const PictureHead& head, Rgb background, bool dither) {
    PictureReduction reduction;
    reduction.width = head.width;
    reduction.layout = head.layout;
    reduction.background = background;
    reduction.dither = dither;
    if (dither) {
        reduction.current.assign(3 * (std::size_t{head.width} + 2), 0);
        reduction.next.assign(3 * (std::size_t{head.width} + 2), 0);
    }
    reduction.rgb.assign(3 * std::size_t{head.width}, 0);
    return reduction;
}

std::span<const std::uint8_t> reduce_row(PictureReduction& reduction, std::span<const std::uint8_t> row) {
    const std::array<std::uint8_t, 3> back = {reduction.background.red, reduction.background.green,
                                              reduction.background.blue};
    const std::size_t step = bytes_per_pixel(reduction.layout);
    const std::size_t width = std::min<std::size_t>(reduction.width, row.size() / step);
    std::vector<std::int32_t>& current = reduction.current;
    std::vector<std::int32_t>& next = reduction.next;
    std::uint8_t* out = reduction.rgb.data();

    // Floyd-Steinberg: the error of a pixel goes 7/16 to the right, 3/16 down
    // left, 5/16 down and 1/16 down right. Errors are kept in sixteenths of an
    // 8-bit step, in integers, so that every build gives the same levels.
    for (std::size_t x = 0, read = 0; x < width; ++x, read += step, out += 3) {
        const std::uint8_t alpha = step == 4 ? row[read + 3] : 255;
        std::array<std::uint8_t, 3> rgb = {row[read], row[read + 1], row[read + 2]};
        if (alpha != 255) {
            for (std::size_t c = 0; c < 3; ++c) rgb[c] = composite(rgb[c], alpha, back[c]);
        }
        if (reduction.dither) {
            for (std::size_t c = 0; c < 3; ++c) {
                const std::size_t at = 3 * (x + 1) + c;
                const std::int32_t wanted = rgb[c] * 16 + (current[at] + (current[at] >= 0 ? 8 : -8)) / 16;
                const std::uint32_t level = nearest_level(wanted);
                const std::int32_t error = wanted - channel_from_6_bits(level) * 16;
                current[at + 3] += error * 7;
                next[at - 3] += error * 3;
                next[at] += error * 5;
                next[at + 3] += error;
                rgb[c] = static_cast<std::uint8_t>(level << 2);
            }
        }
        out[0] = rgb[0];
        out[1] = rgb[1];
        out[2] = rgb[2];
    }
    if (reduction.dither) {
        std::swap(current, next);
        std::fill(next.begin(), next.end(), 0);
    }
    return reduction.rgb;
}
