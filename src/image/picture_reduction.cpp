/*
 * Prepares each row for the image table. RGB, BGR or RGBA input becomes RGB in a buffer sized once
 * at the start, with transparent pixels composited over the background, and the row is then
 * dithered if asked. start_reduction must come before any reduce_row. The span reduce_row returns
 * points into reduction.rgb, so the next call overwrites it.
 */
#include "image/picture_reduction.h"

#include <algorithm>
#include <array>

PictureReduction start_reduction(const PictureHead& head, Rgb background, bool dither) {
    PictureReduction reduction;
    reduction.width = head.width;
    reduction.layout = head.layout;
    reduction.background = background;
    reduction.dither = dither;
    if (dither) reduction.dithering = start_row_dither(head.width);
    // One row of RGB, reused for every row.
    reduction.rgb.assign(3 * std::size_t{head.width}, 0);
    return reduction;
}

bool rows_need_no_reduction(const PictureReduction& reduction) {
    return !reduction.dither && reduction.layout != PixelLayout::Rgba;
}

std::span<const std::uint8_t> reduce_row(PictureReduction& reduction, std::span<const std::uint8_t> row) {
    // A row shorter than the head's width reduces only the pixels it holds.
    const std::size_t width = std::min<std::size_t>(reduction.width, row.size() / bytes_per_pixel(reduction.layout));
    const std::span<std::uint8_t> out = std::span(reduction.rgb).first(3 * width);
    switch (reduction.layout) {
        case PixelLayout::Rgb:
            std::copy_n(row.begin(), out.size(), out.begin());
            break;
        case PixelLayout::Bgr:
            for (std::size_t at = 0; at < out.size(); at += 3) {
                out[at] = row[at + 2];
                out[at + 1] = row[at + 1];
                out[at + 2] = row[at];
            }
            break;
        case PixelLayout::Rgba: {
            const std::array<std::uint8_t, 3> back = {reduction.background.red, reduction.background.green,
                                                      reduction.background.blue};
            for (std::size_t x = 0; x < width; ++x) {
                const std::uint8_t* pixel = &row[4 * x];
                const std::uint8_t alpha = pixel[3];
                for (std::size_t c = 0; c < 3; ++c) {
                    // Opaque pixels are copied as they are. Otherwise, for example, channel 200 at
                    // alpha 128 over a background of 0 gives (25600 + 127) / 255 = 100.
                    out[3 * x + c] = alpha == 255 ? pixel[c] : composite(pixel[c], alpha, back[c]);
                }
            }
            break;
        }
    }
    // The whole row, so that the errors go on from every pixel of it.
    if (reduction.dither) dither_row(reduction.dithering, reduction.rgb);
    // The whole buffer is returned, the head's full width, not only the part written this call.
    return reduction.rgb;
}
