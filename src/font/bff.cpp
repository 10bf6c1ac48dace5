#include "font/bff.h"

#include <algorithm>

std::uint32_t read_le32(std::span<const std::uint8_t, 4> bytes) {
    return std::uint32_t{bytes[0]} | std::uint32_t{bytes[1]} << 8 | std::uint32_t{bytes[2]} << 16 |
           std::uint32_t{bytes[3]} << 24;
}

namespace {

std::uint32_t le32_field(std::span<const std::uint8_t> file, BffField field) {
    return read_le32(file.subspan(field.offset).first<4>());
}

}  // namespace

bool read_bff_font(std::span<const std::uint8_t> file, BffHeader& header, std::span<const std::uint8_t>& pixel_data) {
    if (file.size() < bff_header_size) return false;
    header.magic = static_cast<std::uint16_t>(file[bff_magic.offset] << 8 | file[bff_magic.offset + 1]);
    header.image_width = le32_field(file, bff_image_width);
    header.image_height = le32_field(file, bff_image_height);
    header.cell_width = le32_field(file, bff_cell_width);
    header.cell_height = le32_field(file, bff_cell_height);
    header.bits_per_pixel = file[bff_bits_per_pixel.offset];
    header.first_char = file[bff_first_char.offset];
    const auto widths = file.subspan(bff_char_widths.offset, bff_char_widths.size);
    std::copy(widths.begin(), widths.end(), header.char_widths.begin());
    pixel_data = file.subspan(bff_header_size);
    return true;
}

std::vector<std::uint8_t> encode_bff(const BffHeader& header, std::span<const std::uint8_t> pixel_data) {
    std::vector<std::uint8_t> file(bff_header_size + pixel_data.size());
    const auto put_le32 = [&file](BffField field, std::uint32_t value) {
        for (std::size_t i = 0; i < 4; ++i) file[field.offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
    };
    file[bff_magic.offset] = static_cast<std::uint8_t>(header.magic >> 8);
    file[bff_magic.offset + 1] = static_cast<std::uint8_t>(header.magic);
    put_le32(bff_image_width, header.image_width);
    put_le32(bff_image_height, header.image_height);
    put_le32(bff_cell_width, header.cell_width);
    put_le32(bff_cell_height, header.cell_height);
    file[bff_bits_per_pixel.offset] = header.bits_per_pixel;
    file[bff_first_char.offset] = header.first_char;
    std::copy(header.char_widths.begin(), header.char_widths.end(), file.begin() + bff_char_widths.offset);
    std::copy(pixel_data.begin(), pixel_data.end(), file.begin() + bff_header_size);
    return file;
}
