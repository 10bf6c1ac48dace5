/*
 * Works out the size a resize gives a picture that has already been turned. resized_size chooses a
 * case by which sides of the box are set and by the fit. It fills in a missing side with
 * scaled_side's rounded ratio, and for cover it also records the centred cut. geometry_asked tells
 * whether any rotation, flip or resize was asked at all.
 */
#include "picture/geometry.h"

#include <algorithm>

namespace {

// round(side x to / from), halves up, at least 1.
std::uint64_t scaled_side(std::uint64_t side, std::uint64_t to, std::uint64_t from) {
    // Rounds half up by adding from/2 in doubled terms: side 3, to 2, from 4 gives (12 + 4) / 8 =
    // 2, that is 1.5 rounded to 2. The max keeps a very small ratio from giving 0.
    return std::max<std::uint64_t>(1, (2 * side * to + from) / (2 * from));
}

}  // namespace

bool geometry_asked(const PictureGeometry& geometry) {
    return geometry.rotate != 0 || geometry.flip != PictureFlip::None || geometry.width != 0 || geometry.height != 0;
}

ResizedSize resized_size(const PictureGeometry& geometry, std::uint32_t width, std::uint32_t height) {
    ResizedSize size;
    // A zero side is taken as 1 so that the ratios below never divide by zero, while the no-resize
    // case still reports the given sides unchanged.
    const std::uint64_t w = std::max<std::uint32_t>(width, 1);
    const std::uint64_t h = std::max<std::uint32_t>(height, 1);
    const std::uint64_t box_w = geometry.width;
    const std::uint64_t box_h = geometry.height;
    if (box_w == 0 && box_h == 0) {
        size.scaled_width = width;
        size.scaled_height = height;
    } else if (box_h == 0) {
        size.scaled_width = box_w;
        // Example: 400 x 300 with only width 160 asked gives (96000 + 400) / 800 = 120, so 160 x
        // 120.
        size.scaled_height = scaled_side(h, box_w, w);
    } else if (box_w == 0) {
        size.scaled_width = scaled_side(w, box_h, h);
        size.scaled_height = box_h;
    } else if (geometry.fit == PictureFit::Stretch) {
        size.scaled_width = box_w;
        size.scaled_height = box_h;
    } else {
        // W/w <= H/h: the width sets the scale for contain, the height for cover.
        const bool by_width = (box_w * h <= box_h * w) == (geometry.fit == PictureFit::Contain);
        size.scaled_width = by_width ? box_w : scaled_side(w, box_h, h);
        size.scaled_height = by_width ? scaled_side(h, box_w, w) : box_h;
        if (geometry.fit == PictureFit::Contain) {
            // Contain keeps each side within the box.
            size.scaled_width = std::min(size.scaled_width, box_w);
            size.scaled_height = std::min(size.scaled_height, box_h);
        } else {
            size.scaled_width = std::max(size.scaled_width, box_w);
            size.scaled_height = std::max(size.scaled_height, box_h);
            // Cover's scaled picture is at least the box, and halving centres the cut, with the
            // odd pixel on the right or bottom. Example: 400 x 300 into 100 x 100 scales to 133 x
            // 100, so cut_x = 16 and 17 columns go on the right.
            size.cut_x = (size.scaled_width - box_w) / 2;
            size.cut_y = (size.scaled_height - box_h) / 2;
            size.width = box_w;
            size.height = box_h;
            return size;
        }
    }
    // Every case except cover keeps the whole scaled picture.
    size.width = size.scaled_width;
    size.height = size.scaled_height;
    return size;
}
