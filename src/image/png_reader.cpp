#include "image/png_reader.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>
#include <stdexcept>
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

// libpng's reading structures, destroyed however the reading ends (an
// exception from the sink included).
struct PngReading {
    png_structp png = nullptr;
    png_infop info = nullptr;
    PngReading() = default;
    PngReading(const PngReading&) = delete;
    PngReading& operator=(const PngReading&) = delete;
    ~PngReading() {
        if (png != nullptr) png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr);
    }
};

// The buffers libpng decodes into: one row, or the whole of an interlaced
// picture and a pointer to each of its rows. They live in the caller, out of
// the way of a long jump.
struct PngBuffers {
    ByteBuffer pixels;
    std::vector<png_bytep> rows;
};

bool any_transparent(std::span<const std::uint8_t> rgba_row) {
    for (std::size_t at = 3; at < rgba_row.size(); at += 4) {
        if (rgba_row[at] != 255) return true;
    }
    return false;
}

enum class Step { Done, Refused, NoMemory };

// The part that libpng may leave by a long jump: the objects it fills live
// in the caller.
Step decode(png_structp png, png_infop info, PngInput& input, const PictureSink& sink, PngBuffers& buffers,
            bool& has_alpha, std::string& problem) {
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
    const bool opaque =
        (png_get_color_type(png, info) & PNG_COLOR_MASK_ALPHA) == 0 && png_get_valid(png, info, PNG_INFO_tRNS) == 0;
    const PixelLayout layout = opaque ? PixelLayout::Rgb : PixelLayout::Rgba;
    const PictureHead head{width, height, layout};
    // The sink's limit: a table's 65,535 a side, unless the picture is to be
    // resized.
    problem = picture_refusal(sink, head);
    if (!problem.empty()) return Step::Refused;
    const std::uint64_t file_row_bytes =
        (std::uint64_t{width} * png_get_channels(png, info) * png_get_bit_depth(png, info) + 7) / 8;
    if ((file_row_bytes + 1) * height > deflate_max_ratio * input.file.size()) {
        problem = "the header claims " + std::to_string(width) + " x " + std::to_string(height) +
                  " pixels, more than the file's " + std::to_string(input.file.size()) + " bytes can hold";
        return Step::Refused;
    }

    // Every colour type to 8-bit RGB: palettes and grey expanded (their
    // transparency to alpha), 16-bit channels cut to their high byte, grey to
    // RGB. A picture that can be transparent keeps alpha, an opaque one where
    // the file has none; no gamma is applied.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    if (!opaque) png_set_filler(png, 0xff, PNG_FILLER_AFTER);
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    const std::size_t row_bytes = bytes_per_pixel(layout) * width;
    if (png_get_rowbytes(png, info) != row_bytes) png_error(png, "unexpected row layout");

    // Formed in 64 bits: on a 32-bit system (the page's WebAssembly) the
    // size of a large interlaced picture would wrap around.
    const std::uint64_t buffer_bytes = passes > 1 ? std::uint64_t{row_bytes} * height : row_bytes;
    if (buffer_bytes > buffers.pixels.max_size()) return Step::NoMemory;
    try {
        buffers.pixels.resize(static_cast<std::size_t>(buffer_bytes));
        buffers.rows.resize(passes > 1 ? height : 1);
    } catch (const std::bad_alloc&) {
        return Step::NoMemory;
    }
    if (passes > 1) {
        // Interlaced: every pass fills in rows of the whole picture.
        for (png_uint_32 y = 0; y < height; ++y) buffers.rows[y] = buffers.pixels.data() + row_bytes * y;
        png_read_image(png, buffers.rows.data());
    }
    sink.begin(head);
    for (png_uint_32 y = 0; y < height; ++y) {
        std::uint8_t* row = buffers.pixels.data();
        if (passes > 1) {
            row += row_bytes * y;
        } else {
            png_read_row(png, row, nullptr);
        }
        const std::span<const std::uint8_t> pixels(row, row_bytes);
        if (!opaque && !has_alpha) has_alpha = any_transparent(pixels);
        sink.row(pixels);
    }
    return Step::Done;
}

}  // namespace

bool is_png(std::span<const std::uint8_t> file) {
    return file.size() >= 8 && png_sig_cmp(file.data(), 0, 8) == 0;
}

PngResult read_png_rows(std::span<const std::uint8_t> file, const PictureSink& sink, bool& has_alpha,
                        std::string& problem) {
    has_alpha = false;
    if (!is_png(file)) {
        problem = "not a PNG file";
        return PngResult::Refused;
    }
    // libpng checks that IHDR comes first only for the chunks it handles;
    // the ones passed over unstored (below) would slip in ahead of it.
    if (file.size() < 16 || std::memcmp(file.data() + 12, "IHDR", 4) != 0) {
        problem = "damaged PNG: it does not begin with its header chunk (IHDR)";
        return PngResult::Refused;
    }
    PngInput input;
    input.file = file;
    Step step = Step::NoMemory;
    try {
        PngReading reading;
        PngBuffers buffers;
        reading.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &input, fail, ignore_warning);
        if (reading.png != nullptr) reading.info = png_create_info_struct(reading.png);
        if (reading.info != nullptr) step = decode(reading.png, reading.info, input, sink, buffers, has_alpha, problem);
    } catch (const std::bad_alloc&) {
        step = Step::NoMemory;
    } catch (const std::length_error&) {
        step = Step::NoMemory;
    }
    if (step == Step::Done) return PngResult::Read;
    has_alpha = false;
    if (step == Step::NoMemory) {
        problem = "no memory for the picture";
        return PngResult::NoMemory;
    }
    if (problem.empty()) problem = std::string("libpng: ") + input.message;
    return PngResult::Refused;
}

PngResult read_png(std::span<const std::uint8_t> file, RgbaPicture& picture, std::string& problem) {
    picture = RgbaPicture{};
    bool has_alpha = false;
    PngResult result = PngResult::NoMemory;
    try {
        result = read_png_rows(file, gather_picture(picture), has_alpha, problem);
    } catch (const std::bad_alloc&) {
        problem = "no memory for the picture";
    }
    if (result != PngResult::Read) {
        picture = RgbaPicture{};
        return result;
    }
    picture.has_alpha = has_alpha;
    return result;
}
