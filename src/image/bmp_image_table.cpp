#include "image/bmp_image_table.h"

bool write_image_table(const BmpImage& image, std::string_view constant_name, TextOutput& out) {
    if (image.depth != 24) return false;
    ImageTableWriter table = image_table_begin(out, image.width, image.height, constant_name);
    for (std::uint32_t y = 0; y < image.height; ++y) {
        // A record whose buffer does not match it leaves the table cut short.
        if (!image_table_put_row<ChannelOrder::Bgr>(table, bmp_row(&image, y))) return false;
    }
    image_table_end(table);
    return true;
}
