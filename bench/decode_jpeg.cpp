// Reads a JPEG and decodes it with libjpeg-turbo alone, with the library's
// defaults, to rows of 8-bit RGB as --image asks for them (the file read
// whole, as many rows a call as the library offers), then drops the rows:
// the time --image cannot go below.
// Usage: decode_jpeg FILE.jpg
#include <cstdio>
// jpeglib.h needs the size_t and FILE of <cstdio> first.
#include <jpeglib.h>

#include <csetjmp>
#include <vector>

#include "jobs/input_file.h"

namespace {

struct Errors {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

[[noreturn]] void failed(j_common_ptr info) {
    (*info->err->output_message)(info);
    std::longjmp(reinterpret_cast<Errors*>(info->err)->jump, 1);
}

// The part libjpeg may leave by a long jump; what it fills lives in main.
bool decode(jpeg_decompress_struct& info, Errors& errors, const ByteBuffer& file, std::vector<JSAMPLE>& samples,
            std::vector<JSAMPROW>& rows) {
    if (setjmp(errors.jump) != 0) return false;
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, file.data(), static_cast<unsigned long>(file.size()));
    jpeg_read_header(&info, TRUE);
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    const auto rows_at_once = static_cast<std::size_t>(info.rec_outbuf_height);
    const std::size_t row_bytes = std::size_t{info.output_width} * static_cast<std::size_t>(info.output_components);
    samples.resize(row_bytes * rows_at_once);
    rows.resize(rows_at_once);
    for (std::size_t row = 0; row < rows_at_once; ++row) rows[row] = samples.data() + row_bytes * row;
    while (info.output_scanline < info.output_height) {
        jpeg_read_scanlines(&info, rows.data(), static_cast<JDIMENSION>(rows_at_once));
    }
    jpeg_finish_decompress(&info);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: decode_jpeg FILE.jpg\n", stderr);
        return 2;
    }
    ByteBuffer bytes;
    JobReport report;
    if (read_input_file(argv[1], picture_stream_limit, bytes, report) != JobResult::Done) return 1;
    jpeg_decompress_struct info{};
    Errors errors{};
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = failed;
    std::vector<JSAMPLE> samples;
    std::vector<JSAMPROW> rows;
    const bool decoded = decode(info, errors, bytes, samples, rows);
    const unsigned width = info.output_width;
    const unsigned height = info.output_height;
    jpeg_destroy_decompress(&info);
    if (!decoded) return 1;
    std::printf("%u x %u\n", width, height);
    return 0;
}
