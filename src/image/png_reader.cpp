#include "image/png_reader.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

namespace {

// Deflate turns no byte into more than about 1032: a picture whose rows need
// more than this many times the file's bytes cannot be in it.
constexpr std::uint64_t deflate_max_ratio = 1040;

// The most libpng may allocate for one chunk's data. The chunks the converter
// reads need little (a palette of 768 bytes, a tRNS of 256; the image data
// stream through zlib in small pieces), and every other chunk is passed over
// unread, so this is only a second guard.
constexpr png_alloc_size_t chunk_malloc_max = 64 * 1024;

// Passing chunks over without storing them needs these parts of libpng; a
// build without them would keep text chunks, and a chunk that claims 2 GB
// would make libpng allocate and clear 2 GB before the file is found short.
#if !defined(PNG_HANDLE_AS_UNKNOWN_SUPPORTED) || !defined(PNG_SET_USER_LIMITS_SUPPORTED)
#error "libpng must be built with PNG_HANDLE_AS_UNKNOWN_SUPPORTED and PNG_SET_USER_LIMITS_SUPPORTED"
#endif

// What libpng's callbacks work with. It holds nothing with a destructor, so
// a long jump out of libpng leaves nothing behind.
struct PngInput {
    std::span<const std::uint8_t> file;
    std::size_t at = 0;
    char message[160] = {};  // libpng's reason for an error
};

void read_data(png_structp png, png_bytep data, png_size_t length) {
    auto* input = static_cast<PngInput*>(png_get_io_ptr(png));
    if (input->file.size() - input->at < length) png_error(png, "the file ends before its picture does");
    std::memcpy(data, input->file.data() + input->at, length);
    input->at += length;
}

[[noreturn]] void fail(png_structp png, png_const_charp message) {
    auto* input = static_cast<PngInput*>(png_get_error_ptr(png));
    std::snprintf(input->message, sizeof input->message, "%s", message);
    png_longjmp(png, 1);
}

// libpng's warnings on reading are faults it passes over: a chunk too long
// for its kind or for chunk_malloc_max ("chunk data is too large"), a bad
// ancillary chunk, a CRC error in one. Since no chunk but the five below is
// read, none of them comes before an allocation of the claimed size: the
// chunk is skipped, and a file too short for its claim fails at its end.
void ignore_warning(png_structp, png_const_charp) {}

enum class Step { Done, Refused, NoMemory };

// The part that libpng may leave by a long jump: the objects it fills live
// in the caller.
Step decode(png_structp png, png_infop info, PngInput& input, RgbaPicture& picture, std::vector<png_bytep>& rows,
            std::string& problem) {
    if (setjmp(png_jmpbuf(png)) != 0) return Step::Refused;
    png_set_read_fn(png, &input, read_data);
    // Sizes are judged here, with the table's limit, not by libpng's own.
    png_set_user_limits(png, 0x7fffffff, 0x7fffffff);
    // Only IHDR, PLTE, tRNS, IDAT and IEND make the picture: every other
    // chunk, known to libpng (text, ICC profiles, sPLT, ...) or not, is
    // passed over without being stored, whatever length it claims.
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    png_set_chunk_malloc_max(png, chunk_malloc_max);
    png_read_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    if (width > picture_max_side || height > picture_max_side) {
        problem = "the picture is " + std::to_string(width) + " x " + std::to_string(height) +
                  " pixels; a table holds at most 65,535 a side";
        return Step::Refused;
    }
    const std::uint64_t row_bytes =
        (std::uint64_t{width} * png_get_channels(png, info) * png_get_bit_depth(png, info) + 7) / 8;
    if ((row_bytes + 1) * height > deflate_max_ratio * input.file.size()) {
        problem = "the header claims " + std::to_string(width) + " x " + std::to_string(height) +
                  " pixels, more than the file's " + std::to_string(input.file.size()) + " bytes can hold";
        return Step::Refused;
    }

    // Every colour type to 8-bit RGBA: palettes and grey expanded (their
    // transparency to alpha), 16-bit channels cut to their high byte, grey to
    // RGB, and an opaque alpha where there is none. No gamma is applied.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_filler(png, 0xff, PNG_FILLER_AFTER);
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != std::size_t{4} * width) png_error(png, "unexpected row layout");

    try {
        picture.rgba.resize(std::size_t{4} * width * height);
        rows.resize(passes > 1 ? height : 1);
    } catch (const std::bad_alloc&) {
        return Step::NoMemory;
    }
    picture.width = width;
    picture.height = height;
    if (passes > 1) {
        // Interlaced: every pass fills in rows of the whole picture.
        for (png_uint_32 y = 0; y < height; ++y) rows[y] = picture.rgba.data() + std::size_t{4} * width * y;
        png_read_image(png, rows.data());
    } else {
        // One row at a time, straight into its place.
        for (png_uint_32 y = 0; y < height; ++y) {
            png_read_row(png, picture.rgba.data() + std::size_t{4} * width * y, nullptr);
        }
    }
    return Step::Done;
}

}  // namespace

bool is_png(std::span<const std::uint8_t> file) {
    return file.size() >= 8 && png_sig_cmp(file.data(), 0, 8) == 0;
}

PngResult read_png(std::span<const std::uint8_t> file, RgbaPicture& picture, std::string& problem) {
    if (!is_png(file)) {
        problem = "not a PNG file";
        return PngResult::Refused;
    }
    PngInput input;
    input.file = file;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &input, fail, ignore_warning);
    if (png == nullptr) return PngResult::NoMemory;
    png_infop info = png_create_info_struct(png);
    std::vector<png_bytep> rows;
    Step step = Step::NoMemory;
    if (info != nullptr) step = decode(png, info, input, picture, rows, problem);
    png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr);
    if (step == Step::Done) return PngResult::Read;
    picture = RgbaPicture{};
    if (step == Step::NoMemory) {
        problem = "no memory for the picture";
        return PngResult::NoMemory;
    }
    if (problem.empty()) problem = std::string("libpng: ") + input.message;
    return PngResult::Refused;
}
