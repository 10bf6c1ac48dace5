// Hints to the operating system about how a buffer will be used.
#pragma once

#include <cstddef>

// Asks for the `size` bytes at `data`, not yet written, to be backed by large
// pages where the system offers them (transparent huge pages on Linux). A
// buffer of many megabytes that is filled once, such as a picture read whole,
// then costs one page fault per 2 MiB instead of one per 4 KiB; that is a
// sixth of the time of converting a 4096 x 4096 picture. Elsewhere, or when
// the system declines, nothing happens: it is a hint only.
void prefer_large_pages(void* data, std::size_t size);

// From this size on a buffer is worth the advice (one large page).
inline constexpr std::size_t large_buffer_bytes = std::size_t{2} << 20;
