// Reads a PNG and decodes it as --image does (the file read whole, libpng to
// 8-bit RGBA), then stops: the time --image cannot go below.
// Usage: decode_png FILE.png
#include <cstdio>

#include "image/png_reader.h"
#include "input_file.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: decode_png FILE.png\n", stderr);
        return 2;
    }
    ByteBuffer bytes;
    JobReport report;
    if (read_input_file(argv[1], picture_stream_limit, bytes, report) != JobResult::Done) return 1;
    RgbaPicture picture;
    std::string problem;
    if (read_png(bytes, picture, problem) != PngResult::Read) {
        std::fprintf(stderr, "decode_png: %s\n", problem.c_str());
        return 1;
    }
    std::printf("%u x %u\n", picture.width, picture.height);
    return 0;
}
