// What every reader of --image tells besides a picture's rows: how the
// reading ended, and what it found out on the way.
#pragma once

#include <cstdint>
#include <string>

enum class PictureResult { Read, Refused, NoMemory };

// What reading a picture told besides its rows.
struct PictureReading {
    std::string kind;          // "PNG", "BMP", ...: set once the first bytes say it
    bool has_alpha = false;    // some pixel is not fully opaque
    std::uint32_t images = 1;  // the pictures in the file (a GIF's, a WebP animation's): the first is read
    std::string problem;       // why it was refused, in the words the user sees
};
