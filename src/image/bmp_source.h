// Where the BMP decoder takes its bytes from: an open file or bytes in
// memory. Keeping the decoder on this one interface lets tests and fuzzers
// drive it without files. Internal to the module.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <vector>

#include "image/bmp.h"

struct BmpSource {
    std::FILE* file = nullptr;             // read from this stream when set,
    std::span<const std::uint8_t> memory;  // else from these bytes
    // Bytes still to come, when the source can tell; lets the decoder refuse
    // a header that claims more data than exists before allocating for it.
    std::optional<std::uint64_t> remaining;
};

// A file source; its remaining size is known when the stream can seek (a
// regular file) and unknown otherwise (a pipe). The stream is not closed.
BmpSource bmp_file_source(std::FILE* file);
BmpSource bmp_memory_source(std::span<const std::uint8_t> bytes);

// Reads up to into.size() bytes; fewer only when the source ends.
std::size_t bmp_source_read(BmpSource& source, std::span<std::uint8_t> into);

// Passes over count bytes; false when the source ends first.
bool bmp_source_skip(BmpSource& source, std::uint64_t count);

// Makes buffer exactly count bytes read from the source; false when the
// source ends first. Never allocates for more bytes than the source can still
// deliver: a known remaining size is checked before allocating, and an
// unknown one is read in bounded, growing chunks. May throw std::bad_alloc.
bool bmp_source_read_buffer(BmpSource& source, std::vector<std::uint8_t>& buffer, std::size_t count);

// Decodes one image from the source and sets the last status, as bmp_load does
// once its file is open.
BmpImage* bmp_load_from_source(BmpSource& source);
