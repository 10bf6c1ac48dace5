#include "picture/orientation.h"

#include <algorithm>
#include <array>
#include <cstring>

PictureTurn orientation_turn(std::uint8_t orientation) {
    // {swap, mirror_x, mirror_y}, by EXIF value.
    static constexpr std::array<PictureTurn, 9> turns = {{
        {false, false, false},  // (0: not a value)
        {false, false, false},  // 1
        {false, true, false},   // 2
        {false, true, true},    // 3
        {false, false, true},   // 4
        {true, false, false},   // 5
        {true, false, true},    // 6
        {true, true, true},     // 7
        {true, true, false},    // 8
    }};
    return orientation < turns.size() ? turns[orientation] : PictureTurn{};
}

PictureTurn rotation_turn(std::uint32_t degrees) {
    switch (degrees) {
        case 90:
            return orientation_turn(6);
        case 180:
            return orientation_turn(3);
        case 270:
            return orientation_turn(8);
        default:
            return {};
    }
}

PictureTurn mirror_turn(bool horizontal) {
    return horizontal ? orientation_turn(2) : orientation_turn(4);
}

PictureTurn combine_turns(PictureTurn first, PictureTurn then) {
    // A pixel of the result comes from `then`'s source, which is `first`'s
    // result: swapping, then mirroring by `then`, then by `first`. Moving
    // `then`'s mirrors past `first`'s swap exchanges their axes.
    const bool then_x = first.swap ? then.mirror_y : then.mirror_x;
    const bool then_y = first.swap ? then.mirror_x : then.mirror_y;
    return PictureTurn{first.swap != then.swap, first.mirror_x != then_x, first.mirror_y != then_y};
}

void place_turned_row(PictureTurn turn, std::uint32_t width, std::uint32_t height, std::size_t pixel_bytes,
                      std::uint32_t y, std::span<const std::uint8_t> row, std::span<std::uint8_t> turned) {
    const std::size_t row_bytes = pixel_bytes * width;
    if (y >= height || row.size() < row_bytes) return;
    const std::uint32_t v = turn.mirror_y ? height - 1 - y : y;
    if (!turn.swap) {
        // The row stays a row: row v, mirrored or not.
        const std::span<std::uint8_t> out = turned.subspan(row_bytes * v, row_bytes);
        if (!turn.mirror_x) {
            std::memcpy(out.data(), row.data(), row_bytes);
            return;
        }
        for (std::uint32_t x = 0; x < width; ++x) {
            std::memcpy(out.data() + pixel_bytes * (width - 1 - x), row.data() + pixel_bytes * x, pixel_bytes);
        }
        return;
    }
    // The row becomes column v of a picture `height` pixels wide.
    const std::size_t turned_row_bytes = pixel_bytes * height;
    for (std::uint32_t x = 0; x < width; ++x) {
        const std::uint32_t u = turn.mirror_x ? width - 1 - x : x;
        std::memcpy(turned.data() + turned_row_bytes * u + pixel_bytes * v, row.data() + pixel_bytes * x, pixel_bytes);
    }
}
