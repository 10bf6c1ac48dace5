// Reads a PNG and decodes it as --image does (the file read whole, libpng
// handing over rows of 8-bit RGB or RGBA), then drops the rows: the time
// --image cannot go below.
// Usage: decode_png FILE.png
#include <cstdio>

#include "image/png_reader.h"
#include "jobs/input_file.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: decode_png FILE.png\n", stderr);
        return 2;
    }
    ByteBuffer bytes;
    JobReport report;
    if (read_input_file(argv[1], picture_stream_limit, bytes, report) != JobResult::Done) return 1;
    PictureHead head;
    const PictureSink drop{[&head](const PictureHead& picture) { head = picture; },
                           [](std::span<const std::uint8_t>) {}};
    bool has_alpha = false;
    std::string problem;
    if (read_png_rows(bytes, drop, has_alpha, problem) != PngResult::Read) {
        std::fprintf(stderr, "decode_png: %s\n", problem.c_str());
        return 1;
    }
    std::printf("%u x %u\n", head.width, head.height);
    return 0;
}
