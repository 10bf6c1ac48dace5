// Previews as PNG files, written with libpng.
#pragma once

#include <cstdint>

#include "io/byte_sink.h"
#include "preview/canvas.h"

// The largest preview written, in pixels a side and in all: a side is what
// libpng writes by default, and the whole keeps a mistaken --scale from
// making gigabytes.
inline constexpr CanvasLimits png_preview_limits{1'000'000, std::uint64_t{1} << 28, "a PNG preview"};

// Writes `canvas` as an 8-bit RGB PNG, every pixel an N x N block for N =
// `scale`, onto `sink`: no ancillary chunks, so the bytes depend only on the
// pixels. False when libpng fails, the sink refuses a block, or the canvas
// at that scale is larger than png_preview_limits.
bool write_png(const Canvas& canvas, std::uint32_t scale, const ByteSink& sink);
