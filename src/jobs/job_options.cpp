/*
 * Copies the parsed command-line Options into each job's own options. The font and image jobs
 * share the output and name through naming_options, and the preview copies its fields directly.
 */
#include "jobs/job_options.h"

namespace {

// The table's file and constant, which both conversions take alike.
template <typename ConversionOptions>
ConversionOptions naming_options(const Options& options) {
    ConversionOptions conversion;
    // An absent --output becomes empty, which the jobs read as beside the input.
    conversion.output = options.output.value_or("");
    conversion.name = options.name;
    return conversion;
}

}  // namespace

FontFileOptions font_file_options(const Options& options) {
    FontFileOptions font = naming_options<FontFileOptions>(options);
    font.source.size = options.size;
    font.source.face = options.face;
    font.bff = options.bff;
    return font;
}

ImageFileOptions image_file_options(const Options& options) {
    ImageFileOptions image = naming_options<ImageFileOptions>(options);
    // The background is packed as 0xRRGGBB: 0xFF8000 gives red 255, green 128 and blue 0, and each
    // cast keeps the low eight bits of its shift.
    image.background =
        Rgb{static_cast<std::uint8_t>(options.background >> 16), static_cast<std::uint8_t>(options.background >> 8),
            static_cast<std::uint8_t>(options.background)};
    image.dither = options.dither;
    image.geometry = options.geometry;
    return image;
}

PreviewOptions preview_options(const Options& options) {
    PreviewOptions preview;
    preview.output = options.output.value_or("");
    preview.scale = options.scale;
    preview.text = options.text;
    preview.show = options.show;
    return preview;
}
