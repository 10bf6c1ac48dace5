/*
 * Resamples a gathered picture with stb_image_resize's subpixel call, using Catmull-Rom on both
 * axes, sRGB colour handling and clamped edges. The alpha channel is named only for RGBA, so that
 * only RGBA pixels are premultiplied.
 */
#include "picture/resize.h"

#include "picture/stb_image_resize.h"

bool resample_picture(std::span<const std::uint8_t> pixels, std::uint32_t width, std::uint32_t height,
                      PixelLayout layout, const ResizedSize& size, std::span<std::uint8_t> out) {
    const int channels = static_cast<int>(bytes_per_pixel(layout));
    const int alpha = layout == PixelLayout::Rgba ? 3 : STBIR_ALPHA_CHANNEL_NONE;
    // Each axis scaled by its own rounded size, as --filter nearest takes it;
    // cover's cut is the shift of the first pixel kept.
    const auto x_scale = static_cast<float>(static_cast<double>(size.scaled_width) / width);
    const auto y_scale = static_cast<float>(static_cast<double>(size.scaled_height) / height);
    // stb returns nonzero on success, and zero becomes false.
    return stbir_resize_subpixel(pixels.data(), static_cast<int>(width), static_cast<int>(height),
                                 channels * static_cast<int>(width), out.data(), static_cast<int>(size.width),
                                 static_cast<int>(size.height), channels * static_cast<int>(size.width),
                                 STBIR_TYPE_UINT8, channels, alpha, 0, STBIR_EDGE_CLAMP, STBIR_EDGE_CLAMP,
                                 STBIR_FILTER_CATMULLROM, STBIR_FILTER_CATMULLROM, STBIR_COLORSPACE_SRGB, nullptr,
                                 x_scale, y_scale, static_cast<float>(size.cut_x), static_cast<float>(size.cut_y)) != 0;
}
