// Turning a picture a quarter turn at a time and mirroring it: the eight ways
// a rectangle can be laid down again, which is all a camera's EXIF
// orientation, --rotate and --flip can ask. Whatever is asked of them in
// turn comes to one PictureTurn, done in a single pass as the rows arrive.
#pragma once

#include <cstdint>
#include <span>

// Where the turned picture's pixel (x, y) comes from in the stored picture
// of width w and height h: (u, v) = swap ? (y, x) : (x, y), then the source
// column is mirror_x ? w - 1 - u : u and its row mirror_y ? h - 1 - v : v.
struct PictureTurn {
    bool swap = false;
    bool mirror_x = false;
    bool mirror_y = false;
    friend bool operator==(const PictureTurn&, const PictureTurn&) = default;
};

// The turn an EXIF orientation asks for: 1 as stored, 2 mirrored
// left-right, 3 turned 180 degrees, 4 mirrored top-bottom, 5 transposed
// (mirrored, then turned 270 degrees clockwise), 6 turned 90 degrees
// clockwise, 7 transversed (mirrored, then turned 90), 8 turned 270. Any
// other value is taken as 1.
PictureTurn orientation_turn(std::uint8_t orientation);

// A clockwise turn of 0, 90, 180 or 270 degrees (others: none).
PictureTurn rotation_turn(std::uint32_t degrees);

// A mirror image: left-right (`horizontal`) or top-bottom.
PictureTurn mirror_turn(bool horizontal);

// `first`, then `then` on what it made.
PictureTurn combine_turns(PictureTurn first, PictureTurn then);

// The turned picture's sides.
inline std::uint32_t turned_width(PictureTurn turn, std::uint32_t width, std::uint32_t height) {
    return turn.swap ? height : width;
}
inline std::uint32_t turned_height(PictureTurn turn, std::uint32_t width, std::uint32_t height) {
    return turn.swap ? width : height;
}

// Puts the stored picture's row `y` (of `width` x `height` pixels,
// `pixel_bytes` each) where `turn` takes it in `turned`, the whole turned
// picture (turned_width x turned_height pixels, rows from the top).
void place_turned_row(PictureTurn turn, std::uint32_t width, std::uint32_t height, std::size_t pixel_bytes,
                      std::uint32_t y, std::span<const std::uint8_t> row, std::span<std::uint8_t> turned);
