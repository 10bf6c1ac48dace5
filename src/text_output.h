// One buffered writer for every table the converter produces.
//
// Writers format straight into a large buffer (lookup tables, std::to_chars)
// and the buffer goes to a sink in big blocks. The sink is a plain callback, so
// tests capture output in memory or make it fail at a chosen byte, and the jobs
// hand it a temporary output file.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Takes a block of bytes; returns false when not all of them were stored.
using ByteSink = std::function<bool(std::string_view bytes)>;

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
// when `count` exceeds a block). Advance with text_output_commit.
char* text_output_reserve(TextOutput& out, std::size_t count);
inline void text_output_commit(TextOutput& out, const char* end) {
    out.used = static_cast<std::size_t>(end - out.buffer.get());
}

void text_output_put(TextOutput& out, std::string_view text);
void text_output_put_decimal(TextOutput& out, unsigned long long value);

// Sends what is pending. Returns true when every byte reached the sink.
bool text_output_flush(TextOutput& out);

// A sink that appends to `target`, for tests and in-memory conversion.
ByteSink string_sink(std::string& target);
