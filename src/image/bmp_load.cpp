// Loading: the decoding core reads from a BmpSource; bmp_load and
// bmp_load_from_memory only set up the source.
#include <memory>
#include <new>
#include <stdexcept>

#include "image/bmp_format.h"
#include "image/bmp_internal.h"
#include "image/bmp_source.h"

namespace {

// The record is obtained before the source is opened, so that running out of
// memory is told apart from a file that does not open.
std::unique_ptr<BmpImage> new_record() {
    try {
        return std::make_unique<BmpImage>();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// Header, palette, the gap up to pixel_offset, pixel rows: each read straight
// into its place in the record, so a file costs about its own size in memory.
BmpStatus read_image(BmpSource& source, BmpImage& image) {
    BmpHeaderBytes header{};
    if (bmp_source_read(source, header) != header.size()) {
        return BmpStatus::MalformedFile;
    }
    bmp_decode_header(header, image);

    BmpBodyLayout body;
    if (const BmpStatus status = bmp_check_header(image, body); status != BmpStatus::Success) {
        return status;
    }
    if (body.palette_bytes > 0 && !bmp_source_read_buffer(source, image.palette, body.palette_bytes)) {
        return BmpStatus::MalformedFile;
    }
    // A buffer of zero bytes counts as one that could not be obtained.
    if (body.pixel_bytes == 0) {
        return BmpStatus::NoMemory;
    }
    if (!bmp_source_skip(source, body.gap_bytes) || !bmp_source_read_buffer(source, image.pixels, body.pixel_bytes)) {
        return BmpStatus::MalformedFile;
    }
    return BmpStatus::Success;
}

BmpImage* finish_load(std::unique_ptr<BmpImage> image, BmpSource& source) {
    BmpStatus status = BmpStatus::Success;
    try {
        status = read_image(source, *image);
    } catch (const std::bad_alloc&) {
        status = BmpStatus::NoMemory;
    } catch (const std::length_error&) {
        // A buffer larger than the platform can address.
        status = BmpStatus::NoMemory;
    }
    bmp_set_status(status);
    return status == BmpStatus::Success ? image.release() : nullptr;
}

BmpImage* fail(BmpStatus status) {
    bmp_set_status(status);
    return nullptr;
}

}  // namespace

BmpImage* bmp_load_from_source(BmpSource& source) {
    std::unique_ptr<BmpImage> image = new_record();
    if (!image) {
        return fail(BmpStatus::NoMemory);
    }
    return finish_load(std::move(image), source);
}

BmpImage* bmp_load_from_memory(std::span<const std::uint8_t> bytes) {
    BmpSource source = bmp_memory_source(bytes);
    return bmp_load_from_source(source);
}

BmpImage* bmp_load(const char* file_name) {
    if (file_name == nullptr) {
        return fail(BmpStatus::BadArgument);
    }
    std::unique_ptr<BmpImage> image = new_record();
    if (!image) {
        return fail(BmpStatus::NoMemory);
    }
    const BmpFilePtr file = bmp_open_file(file_name, BmpFileMode::Read);
    if (!file) {
        return fail(BmpStatus::OpenFailed);
    }
    BmpSource source = bmp_file_source(file.get());
    return finish_load(std::move(image), source);
}
