// Saving: the file's bytes onto a sink, header fields exactly as the record
// holds them (nothing is recomputed), then palette, gap and pixel rows, so a
// loaded image saved unchanged is again the file it came from.
#include <algorithm>
#include <array>
#include <string_view>

#include "bmp/bmp.h"
#include "bmp/bmp_format.h"
#include "io/output_file.h"

namespace {

bool put(const ByteSink& sink, std::span<const std::uint8_t> bytes) {
    return bytes.empty() || sink(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

bool put_zeros(const ByteSink& sink, std::uint64_t count) {
    static constexpr std::array<std::uint8_t, 4096> zeros{};
    while (count > 0) {
        const auto step = static_cast<std::size_t>(std::min<std::uint64_t>(count, zeros.size()));
        if (!put(sink, std::span(zeros).first(step))) {
            return false;
        }
        count -= step;
    }
    return true;
}

// Bytes between the end of the header and palette and pixel_offset; a loaded
// file may have had such a gap, and its pixel_offset must stay true.
std::uint64_t gap_bytes(const BmpImage& image) {
    const std::uint64_t data_end = std::uint64_t{bmp_header_bytes} + image.palette.size();
    return image.pixel_offset > data_end ? image.pixel_offset - data_end : 0;
}

}  // namespace

bool bmp_encode(const BmpImage& image, const ByteSink& sink) {
    BmpHeaderBytes header{};
    bmp_encode_header(image, header);
    // The buffers themselves are written, so the writes cannot leave them even
    // when a caller has changed image_size by hand.
    const bool written =
        put(sink, header) && put(sink, image.palette) && put_zeros(sink, gap_bytes(image)) && put(sink, image.pixels);
    bmp_set_status(written ? BmpStatus::Success : BmpStatus::IoFailure);
    return written;
}

void bmp_save(const BmpImage* image, const char* file_name) {
    if (file_name == nullptr) {
        bmp_set_status(BmpStatus::BadArgument);
        return;
    }
    // Checked before opening: an existing file is neither created nor
    // emptied when there is nothing to write into it.
    if (image == nullptr) {
        bmp_set_status(BmpStatus::IoFailure);
        return;
    }
    FilePtr file = open_file(path_from_name(file_name), "wb");
    if (!file) {
        bmp_set_status(BmpStatus::OpenFailed);
        return;
    }
    const bool written = bmp_encode(*image, file_sink(file.get()));
    // Buffered bytes reach the file only at the close, so a failed close is
    // a failed save too.
    const bool closed = std::fclose(file.release()) == 0;
    bmp_set_status(written && closed ? BmpStatus::Success : BmpStatus::IoFailure);
}
