// One buffered writer for every table the converter produces.
//
// Writers format straight into a large buffer (lookup tables, std::to_chars)
// and the buffer goes to a sink (byte_sink.h) in big blocks.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

#include "io/byte_sink.h"

inline constexpr std::size_t text_output_block = std::size_t{1} << 20;

struct TextOutput {
    ByteSink sink;
    // `capacity` bytes, one block, left uninitialised: only the bytes written
    // are touched, so a small table costs no more than its own size.
    std::unique_ptr<char[]> buffer;
    std::size_t capacity = 0;
    std::size_t used = 0;  // bytes pending at the start of `buffer`
    bool failed = false;   // a sink call failed; later output is dropped
};

// A writer that sends blocks of `block_size` bytes to `sink` (a reserve larger
// than a block grows the buffer, and that block is larger).
TextOutput text_output_open(ByteSink sink, std::size_t block_size = text_output_block);

// Room for at least `count` bytes at the returned pointer (the buffer grows
// when `count` exceeds a block). Write there, then move past what was written
// with text_output_advance.
char* text_output_reserve(TextOutput& out, std::size_t count);
inline void text_output_advance(TextOutput& out, const char* end) {
    out.used = static_cast<std::size_t>(end - out.buffer.get());
}

void text_output_put(TextOutput& out, std::string_view text);
void text_output_put_decimal(TextOutput& out, unsigned long long value);

// Sends what is pending. Returns true when every byte reached the sink.
bool text_output_flush(TextOutput& out);
