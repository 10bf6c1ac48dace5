#include "preview/png_writer.h"

#include <png.h>

#include <csetjmp>
#include <new>
#include <string_view>
#include <vector>

namespace {

// What libpng's callbacks work with: the sink, and whether it failed.
struct PngOutput {
    const ByteSink* sink;
    bool failed = false;
};

void write_data(png_structp png, png_bytep data, png_size_t length) {
    auto* output = static_cast<PngOutput*>(png_get_io_ptr(png));
    if (!output->failed &&
        !(*output->sink)(std::string_view(reinterpret_cast<const char*>(data), static_cast<std::size_t>(length)))) {
        output->failed = true;
    }
}

void flush_data(png_structp) {}

// libpng reports an error by not returning: back to the setjmp in write_rows.
[[noreturn]] void fail(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}

void ignore_warning(png_structp, png_const_charp) {}

// The part that libpng may leave by a long jump: it holds no object with a
// destructor, so the jump skips no clean-up. `row` is one scaled row.
bool write_rows(png_structp png, png_infop info, const Canvas& canvas, std::uint32_t scale, png_bytep row) {
    if (setjmp(png_jmpbuf(png)) != 0) return false;
    png_set_IHDR(png, info, canvas.width * scale, canvas.height * scale, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (std::uint32_t y = 0; y < canvas.height; ++y) {
        canvas_scaled_row(canvas, scale, y, row);
        for (std::uint32_t copy = 0; copy < scale; ++copy) png_write_row(png, row);
    }
    png_write_end(png, info);
    return true;
}

}  // namespace

bool write_png(const Canvas& canvas, std::uint32_t scale, const ByteSink& sink) {
    if (!canvas_size_problem(canvas, scale, png_preview_limits).empty()) return false;
    PngOutput output{&sink};
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, fail, ignore_warning);
    if (png == nullptr) return false;
    png_infop info = png_create_info_struct(png);
    std::vector<png_byte> row;
    bool written = false;
    if (info != nullptr) {
        try {
            row.resize(std::size_t{3} * canvas.width * scale);
        } catch (const std::bad_alloc&) {
            row.clear();
        }
        if (!row.empty()) {
            png_set_write_fn(png, &output, write_data, flush_data);
            written = write_rows(png, info, canvas, scale, row.data());
        }
    }
    png_destroy_write_struct(&png, info != nullptr ? &info : nullptr);
    return written && !output.failed;
}
