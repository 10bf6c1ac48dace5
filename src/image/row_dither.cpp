#include "image/row_dither.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstring>

#include "image/image_table.h"

namespace {

constexpr std::int32_t full_scale = 255 * 16;  // the brightest value, in sixteenths

// The level whose value is nearest `value` (in sixteenths of an 8-bit step):
// from the estimate, value x 63 / full scale rounded, its neighbours are
// looked at; of two as near, the estimate stays.
constexpr std::uint32_t nearest_level(std::int32_t value) {
    const std::int32_t clamped = std::clamp(value, 0, full_scale);
    const auto estimate = static_cast<std::uint32_t>((clamped * 63 + full_scale / 2) / full_scale);
    std::uint32_t best = estimate;
    for (const std::uint32_t level : {estimate == 0 ? 0u : estimate - 1, std::min(estimate + 1, 63u)}) {
        const std::int32_t distance = channel_from_6_bits(level) * 16 - value;
        const std::int32_t best_distance = channel_from_6_bits(best) * 16 - value;
        if ((distance < 0 ? -distance : distance) < (best_distance < 0 ? -best_distance : best_distance)) best = level;
    }
    return best;
}

// How far a value in the levels' range can be from its level: half the
// widest gap between two levels' values.
constexpr std::int32_t widest_miss = [] {
    std::int32_t widest = 0;
    for (std::int32_t value = 0; value <= full_scale; ++value) {
        const std::int32_t miss = value - channel_from_6_bits(nearest_level(value)) * 16;
        widest = std::max(widest, miss < 0 ? -miss : miss);
    }
    return widest;
}();

// No error is ever larger than widest_miss: if none before it is, the errors
// reaching a pixel add up to at most 16 x widest_miss (the four shares make
// 16/16), which rounds to at most widest_miss; a wanted value inside the
// levels' range then misses its level by at most widest_miss, and one outside
// it (below 0 or above full scale) misses the end level by at most what was
// added to the channel. So the errors arriving at a pixel, and the values
// wanted, have fixed bounds, and both steps are a table look-up.
constexpr std::int32_t max_error = widest_miss;
static_assert(max_error == 40);
constexpr std::int32_t max_arriving = 16 * max_error;
constexpr std::int32_t lowest_wanted = -max_error;
constexpr std::int32_t highest_wanted = full_scale + max_error;
constexpr std::size_t wanted_values = highest_wanted - lowest_wanted + 1;

// Errors are stored with this added, so that every stored value is positive
// and small: the three channels of a pixel then travel as one 64-bit number,
// 16 bits a channel, and multiplying or adding those adds up each channel on
// its own (a sum arriving at a pixel is at most 16 x (bias + max_error)).
// A sum arriving at a pixel carries 16 biases, one for each sixteenth.
constexpr std::int32_t error_bias = 64;
static_assert(error_bias > max_error && error_bias + max_error <= 255 && 16 * (error_bias + max_error) < 65536);
constexpr std::int32_t arriving_bias = 16 * error_bias;

// Lane c of a pixel's number is its c-th 16-bit integer in memory.
constexpr unsigned lane_shift(std::size_t channel) {
    return static_cast<unsigned>(std::endian::native == std::endian::little ? 16 * channel : 16 * (3 - channel));
}

constexpr std::uint64_t in_lanes(std::uint64_t value) {
    return value << lane_shift(0) | value << lane_shift(1) | value << lane_shift(2);
}

std::uint64_t load_lanes(const std::uint16_t* cell) {
    std::uint64_t lanes = 0;
    std::memcpy(&lanes, cell, sizeof lanes);
    return lanes;
}

void store_lanes(std::uint16_t* cell, std::uint64_t lanes) {
    std::memcpy(cell, &lanes, sizeof lanes);
}

// For every value wanted from lowest_wanted on, the byte written (the level
// shifted left by two); then, wanted_values further on, the error carried
// on, biased.
constexpr auto choices = [] {
    std::array<std::uint8_t, 2 * wanted_values> table{};
    for (std::int32_t wanted = lowest_wanted; wanted <= highest_wanted; ++wanted) {
        const std::uint32_t level = nearest_level(wanted);
        const auto at = static_cast<std::size_t>(wanted - lowest_wanted);
        table[at] = static_cast<std::uint8_t>(level << 2);
        table[wanted_values + at] = static_cast<std::uint8_t>(wanted - channel_from_6_bits(level) * 16 + error_bias);
    }
    return table;
}();

// For every biased sum that can arrive at a pixel: the choices of a channel
// of 0 plus the sum divided by 16, the remainder rounded half away from
// zero. A channel of value v wants 16 x v more.
constexpr auto choices_after = [] {
    std::array<const std::uint8_t*, 2 * max_arriving + 1> table{};
    for (std::int32_t sum = -max_arriving; sum <= max_arriving; ++sum) {
        const std::int32_t rounded = (sum + (sum >= 0 ? 8 : -8)) / 16;
        table[static_cast<std::size_t>(sum + max_arriving)] = choices.data() + (rounded - lowest_wanted);
    }
    return table;
}();

}  // namespace

RowDither start_row_dither(std::uint32_t width) {
    // Pixel p's errors are at 4 x (p + 1). What arrives at a pixel of the
    // first row is no error, but for the 7/16 from the pixel before, which is
    // added as the row is dithered: the first pixel has none to come.
    RowDither dither;
    dither.width = width;
    dither.current.assign(4 * (std::size_t{width} + 2), 0);
    dither.next.assign(4 * (std::size_t{width} + 2), 0);
    for (std::size_t x = 0; x < width; ++x) {
        store_lanes(&dither.current[4 * (x + 1)], in_lanes(std::uint64_t(x == 0 ? 16 : 9) * error_bias));
    }
    return dither;
}

void dither_row(RowDither& dither, std::span<std::uint8_t> rgb) {
    const std::size_t width = dither.width;
    if (rgb.size() < 3 * width) return;
    // Each pixel's errors, all three channels in one number, are sent on:
    // 7/16 added to the pixel to the right; to the row below, the shares not
    // yet complete are kept (`below`: 5/16 for the pixel below and the 1/16
    // of the pixel before; `last`: the 1/16 for the pixel below right), and a
    // cell of the row below is written once, when its 3/16 arrive, so that
    // neither row needs clearing. The first pixel below has no pixel before
    // it, nor the next row's first pixel one to its left: `last` starts with
    // the biases of both shares (1 + 7); the last pixel below has no pixel
    // after it (3).
    std::uint16_t* const arriving = dither.current.data() + 4;
    std::uint16_t* const below_row = dither.next.data();
    std::uint64_t below = 0;
    std::uint64_t last = in_lanes(8 * error_bias);
    std::uint8_t* pixel = rgb.data();
    for (std::size_t x = 0; x < width; ++x, pixel += 3) {
        std::uint16_t* const cell = arriving + 4 * x;
        std::uint64_t errors = 0;
        for (std::size_t c = 0; c < 3; ++c) {
            const std::uint8_t* const choice =
                choices_after[cell[c] - std::size_t{arriving_bias - max_arriving}] + 16 * std::size_t{pixel[c]};
            pixel[c] = choice[0];
            errors |= std::uint64_t{choice[wanted_values]} << lane_shift(c);
        }
        store_lanes(cell + 4, load_lanes(cell + 4) + errors * 7);
        store_lanes(below_row + 4 * x, below + errors * 3);  // for x = 0, the room before the row
        below = errors * 5 + last;
        last = errors;
    }
    store_lanes(below_row + 4 * width, below + in_lanes(3 * error_bias));
    std::swap(dither.current, dither.next);
}
