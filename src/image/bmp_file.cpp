#include "image/bmp_internal.h"

BmpFilePtr bmp_open_file(const char* file_name, BmpFileMode mode) {
    // Binary mode: the bytes go through unchanged on every platform.
    const char* open_mode = mode == BmpFileMode::Read ? "rb" : "wb";
    return open_file(path_from_name(file_name), open_mode);
}
