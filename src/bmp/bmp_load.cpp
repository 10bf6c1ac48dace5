// Loading: the header, the palette, the gap up to pixel_offset and the pixel
// rows, each read straight into its place in the record through the file
// layer's byte source, so a file costs about its own size in memory and a
// claim the file cannot back is refused before anything is allocated for it.
#include <memory>
#include <new>

#include "bmp/bmp.h"
#include "bmp/bmp_format.h"

namespace {

// The record is obtained before the file is opened, so that running out of
// memory is told apart from a file that does not open.
std::unique_ptr<BmpImage> new_record() {
    try {
        return std::make_unique<BmpImage>();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

BmpStatus read_image(ByteSource& source, BmpImage& image) {
    ByteBuffer header;
    if (const BmpStatus status = bmp_region_status(read_bytes(source, header, bmp_header_bytes));
        status != BmpStatus::Success) {
        return status;
    }
    bmp_decode_header(std::span(header).first<bmp_header_bytes>(), image);

    BmpBodyLayout body;
    if (const BmpStatus status = bmp_check_header(image, body); status != BmpStatus::Success) {
        return status;
    }
    if (const BmpStatus status = bmp_region_status(read_bytes(source, image.palette, body.palette_bytes));
        status != BmpStatus::Success) {
        return status;
    }
    // A file without pixel bytes (a width or height of 0 and no size field)
    // gets no pixel buffer, which is the module's "no memory".
    if (body.pixel_bytes == 0) {
        return BmpStatus::NoMemory;
    }
    if (const BmpStatus status = bmp_region_status(skip_bytes(source, body.gap_bytes)); status != BmpStatus::Success) {
        return status;
    }
    return bmp_region_status(read_bytes(source, image.pixels, body.pixel_bytes));
}

BmpImage* finish_load(std::unique_ptr<BmpImage> image, ByteSource& source) {
    const BmpStatus status = read_image(source, *image);
    bmp_set_status(status);
    return status == BmpStatus::Success ? image.release() : nullptr;
}

}  // namespace

BmpImage* bmp_load_from_source(ByteSource& source) {
    std::unique_ptr<BmpImage> image = new_record();
    if (!image) {
        return bmp_fail(BmpStatus::NoMemory);
    }
    return finish_load(std::move(image), source);
}

BmpImage* bmp_load_from_memory(std::span<const std::uint8_t> bytes) {
    ByteSource source = memory_source(bytes);
    return bmp_load_from_source(source);
}

BmpImage* bmp_load(const char* file_name) {
    if (file_name == nullptr) {
        return bmp_fail(BmpStatus::BadArgument);
    }
    std::unique_ptr<BmpImage> image = new_record();
    if (!image) {
        return bmp_fail(BmpStatus::NoMemory);
    }
    // A folder does not open, on any system.
    const InputFile input = open_input(path_from_name(file_name));
    if (!input.file) {
        return bmp_fail(BmpStatus::OpenFailed);
    }
    ByteSource source = file_source(input.file.get());
    return finish_load(std::move(image), source);
}
