/*
 * Gathers a reader's rows into one RGBA picture and words the size refusals that readers ask for
 * before decoding. gather_picture's two callbacks are separate std::function objects, so they
 * share their row counter and layout through a shared_ptr. begin allocates the picture and resets
 * that state, and each row call converts and writes one row. picture_refusal uses a sink's own
 * refusal when one is set, and the table's side limit otherwise.
 */
#include "picture/picture.h"

#include <algorithm>
#include <memory>
#include <stdexcept>

PictureSink gather_picture(RgbaPicture& picture) {
    // What the two callbacks share: the row that comes next and the layout
    // the rows have.
    struct Gathering {
        std::uint32_t next_row = 0;
        PixelLayout layout = PixelLayout::Rgba;
    };
    // Shared ownership keeps the state alive for as long as any copy of either callback exists.
    auto gathering = std::make_shared<Gathering>();
    return PictureSink{[&picture, gathering](const PictureHead& head) {
                           // Formed in 64 bits: on a 32-bit system a large picture's size
                           // would wrap around.
                           const std::uint64_t bytes = std::uint64_t{4} * head.width * head.height;
                           if (bytes > picture.rgba.max_size()) throw std::length_error("picture");
                           // The picture is allocated and sized here, at begin, before any row
                           // arrives.
                           picture.rgba.resize(static_cast<std::size_t>(bytes));
                           picture.width = head.width;
                           picture.height = head.height;
                           *gathering = Gathering{0, head.layout};
                       },
                       [&picture, gathering](std::span<const std::uint8_t> row) {
                           const std::size_t row_bytes = std::size_t{4} * picture.width;
                           // Rows beyond the height are dropped.
                           if (gathering->next_row >= picture.height) return;
                           const std::span<std::uint8_t> out =
                               std::span(picture.rgba).subspan(row_bytes * gathering->next_row++, row_bytes);
                           if (gathering->layout == PixelLayout::Rgba) {
                               // A row shorter than out fills only its start.
                               std::copy_n(row.begin(), std::min(row.size(), out.size()), out.begin());
                               return;
                           }
                           // red is the offset of the red byte: 0 for RGB, 2 for BGR, where blue
                           // then sits at 2 - red.
                           const std::size_t red = gathering->layout == PixelLayout::Bgr ? 2 : 0;
                           for (std::size_t in = 0, at = 0; in + 3 <= row.size() && at < out.size(); in += 3, at += 4) {
                               out[at] = row[in + red];
                               out[at + 1] = row[in + 1];
                               out[at + 2] = row[in + 2 - red];
                               // RGB and BGR rows get an opaque alpha.
                               out[at + 3] = 255;
                           }
                       }};
}

std::string table_side_refusal(std::uint64_t width, std::uint64_t height) {
    // Empty means accepted; otherwise the message names the offending sides.
    if (width <= picture_max_side && height <= picture_max_side) return {};
    return "the picture is " + std::to_string(width) + " x " + std::to_string(height) +
           " pixels; a table holds at most 65,535 a side";
}

std::string picture_refusal(const PictureSink& sink, const PictureHead& head) {
    return sink.refusal ? sink.refusal(head) : table_side_refusal(head.width, head.height);
}
