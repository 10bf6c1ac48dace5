// Saving: header fields exactly as the record holds them (nothing is
// recomputed), then palette, gap and pixel rows, so a loaded image saved
// unchanged is again the file it came from.
#include <algorithm>
#include <array>

#include "image/bmp_format.h"
#include "image/bmp_internal.h"

namespace {

bool write_bytes(std::FILE* file, std::span<const std::uint8_t> bytes) {
    // An empty buffer (no palette) may have no address, which fwrite must
    // not be given.
    if (bytes.empty()) {
        return true;
    }
    return std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
}

bool write_zeros(std::FILE* file, std::uint64_t count) {
    static constexpr std::array<std::uint8_t, 4096> zeros{};
    while (count > 0) {
        const std::size_t step = static_cast<std::size_t>(std::min<std::uint64_t>(count, zeros.size()));
        if (!write_bytes(file, std::span(zeros).first(step))) {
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
    BmpFilePtr file = bmp_open_file(file_name, BmpFileMode::Write);
    if (!file) {
        bmp_set_status(BmpStatus::OpenFailed);
        return;
    }
    BmpHeaderBytes header{};
    bmp_encode_header(*image, header);
    // The buffers themselves are written, so the writes cannot leave them even
    // when a caller has changed image_size by hand.
    const bool written = write_bytes(file.get(), header) && write_bytes(file.get(), image->palette) &&
                         write_zeros(file.get(), gap_bytes(*image)) && write_bytes(file.get(), image->pixels);
    // Buffered bytes reach the file only at the close, so a failed close is
    // a failed save too.
    const bool closed = std::fclose(file.release()) == 0;
    bmp_set_status(written && closed ? BmpStatus::Success : BmpStatus::IoFailure);
}
