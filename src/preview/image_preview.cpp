/*
 * Copies the table's size and maps each stored 6-bit value, in order, through channel_from_6_bits
 * to one 8-bit channel.
 */
#include "preview/image_preview.h"

Canvas image_picture(const ImageTableContents& table) {
    Canvas canvas;
    canvas.width = table.width;
    canvas.height = table.height;
    canvas.pixels.resize(table.values.size());
    for (std::size_t i = 0; i < table.values.size(); ++i) canvas.pixels[i] = channel_from_6_bits(table.values[i]);
    return canvas;
}
