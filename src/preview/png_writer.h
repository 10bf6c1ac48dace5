// Previews as PNG files, written with libpng.
#pragma once

#include <cstdint>
#include <string>

#include "io/byte_sink.h"
#include "preview/canvas.h"

// The largest preview written, in pixels a side and in all: a side is what
// libpng writes by default, and the whole keeps a mistaken --scale from
// making gigabytes.
inline constexpr std::uint64_t png_max_side = 1'000'000;
inline constexpr std::uint64_t png_max_pixels = std::uint64_t{1} << 28;

// Why `canvas` at `scale` cannot be written, or "" when it can.
std::string png_size_problem(const Canvas& canvas, std::uint32_t scale);

// Writes `canvas` as an 8-bit RGB PNG, every pixel an N x N block for N =
// `scale`, onto `sink`: no ancillary chunks, so the bytes depend only on the
// pixels. False when libpng fails or the sink refuses a block.
bool write_png(const Canvas& canvas, std::uint32_t scale, const ByteSink& sink);
