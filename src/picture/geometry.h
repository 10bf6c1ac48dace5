// What --rotate, --flip, --resize, --fit and --filter ask of a picture, and
// the sizes that follow from them. The steps run in this order: the
// camera's EXIF orientation, --rotate, --flip, then the resize.
#pragma once

#include <cstdint>

enum class PictureFlip : std::uint8_t { None, Horizontal, Vertical };

// How --resize with both sides fills its box.
enum class PictureFit : std::uint8_t {
    Contain,  // scaled to fit inside, keeping the aspect ratio (no padding)
    Cover,    // scaled to fill it, keeping the aspect ratio, the centre cut out
    Stretch,  // exactly the box
};

enum class ResizeFilter : std::uint8_t {
    CatmullRom,  // a cubic through the pixels, in linear light (the default)
    Nearest,     // each pixel a copy of the nearest one: for pixel art
};

struct PictureGeometry {
    std::uint32_t rotate = 0;  // clockwise degrees: 0, 90, 180 or 270
    PictureFlip flip = PictureFlip::None;
    // --resize: 0 for a side not given (both 0: no resizing).
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    PictureFit fit = PictureFit::Contain;
    ResizeFilter filter = ResizeFilter::CatmullRom;
};

// Whether anything but the EXIF orientation is asked.
bool geometry_asked(const PictureGeometry& geometry);

// The sizes a resize gives a picture of width x height (after turning).
// Formed in 64 bits: one side given of a picture far longer than wide can
// ask for more than a table or even 32 bits hold, which the caller refuses.
struct ResizedSize {
    std::uint64_t scaled_width = 0;  // the scaled picture, before cover's cut
    std::uint64_t scaled_height = 0;
    std::uint64_t cut_x = 0;  // cover: the first column and row kept
    std::uint64_t cut_y = 0;
    std::uint64_t width = 0;  // what is kept: the table's size
    std::uint64_t height = 0;
};

// No resize asked: the picture's own size. One side: the other keeps the
// aspect ratio, rounded, at least 1. Both sides: as `fit` says (contain:
// round(w x s) by round(h x s) with s = min(W/w, H/h), each at least 1 and at
// most the box; cover: s = max(W/w, H/h), then W x H from the centre, the
// odd pixel of the cut on the right and bottom; stretch: W x H).
ResizedSize resized_size(const PictureGeometry& geometry, std::uint32_t width, std::uint32_t height);
