// The second command line's arguments: a mode, its options and its inputs,
// in any order after the first argument (which begins with `--`), as GNU
// programs take them: `--opt VALUE` or `--opt=VALUE`, `-o` for `--output`
// (`-o FILE` or `-oFILE`), and `--` ending the options.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "picture/geometry.h"

enum class Mode {
    None,
    Help,
    Version,
    Preview,
    Font,
    Image,
};

struct Options {
    Mode mode = Mode::None;
    std::vector<std::string> inputs;
    std::optional<std::string> output;  // --output / -o
    std::optional<std::string> name;    // --name
    // --preview
    std::uint32_t scale = 0;          // --scale; 0 when not given
    std::optional<std::string> text;  // --text
    bool show = false;                // --show
    // --font
    std::optional<std::uint32_t> size;  // --size
    std::uint32_t face = 0;             // --face
    bool bff = false;                   // --bff
    // --image
    std::uint32_t background = 0;  // --background, 0xRRGGBB
    bool dither = false;           // --dither
    PictureGeometry geometry;      // --rotate, --flip, --resize, --fit, --filter
};

// The arguments after the program's name. False, with a one-line `problem`,
// for a usage error: an unknown option, a missing or unwanted value, a value
// out of range, an option of another mode, no mode or two, no input, or
// --output or --name with several inputs.
bool parse_options(std::span<const std::string> arguments, Options& options, std::string& problem);
