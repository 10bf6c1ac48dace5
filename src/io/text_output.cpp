/*
 * Buffers text for a byte sink. Writers either copy text in with text_output_put or format in
 * place after text_output_reserve, and text_output_flush hands the pending bytes to the sink and
 * empties the buffer. After one sink failure, later flushes send nothing but keep reporting
 * failure.
 */
#include "io/text_output.h"

#include <charconv>
#include <cstring>
#include <utility>

TextOutput text_output_open(ByteSink sink, std::size_t block_size) {
    TextOutput out;
    out.sink = std::move(sink);
    // A block holds at least one byte, so that every write makes progress.
    out.capacity = block_size == 0 ? 1 : block_size;
    out.buffer = std::unique_ptr<char[]>(new char[out.capacity]);
    return out;
}

char* text_output_reserve(TextOutput& out, std::size_t count) {
    // Too little room flushes first, so a reserved span never straddles a flush. A count above
    // capacity then replaces the buffer, which loses nothing because used is now 0. For example,
    // reserving 300 bytes in a 256-byte block gives a 300-byte buffer.
    if (out.capacity - out.used < count) {
        text_output_flush(out);
        if (out.capacity < count) {
            out.buffer = std::unique_ptr<char[]>(new char[count]);
            out.capacity = count;
        }
    }
    return out.buffer.get() + out.used;
}

void text_output_put(TextOutput& out, std::string_view text) {
    while (!text.empty()) {
        std::size_t room = out.capacity - out.used;
        if (room == 0) {
            text_output_flush(out);
            room = out.capacity;
        }
        // A 10-byte text with 4 bytes of room goes in as 4, then a flush, then 6.
        const std::size_t part = text.size() < room ? text.size() : room;
        std::memcpy(out.buffer.get() + out.used, text.data(), part);
        out.used += part;
        text.remove_prefix(part);
    }
}

void text_output_put_decimal(TextOutput& out, unsigned long long value) {
    char digits[24];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    text_output_put(out, std::string_view(digits, static_cast<std::size_t>(result.ptr - digits)));
}

bool text_output_flush(TextOutput& out) {
    if (out.used != 0 && !out.failed) {
        out.failed = !out.sink(std::string_view(out.buffer.get(), out.used));
    }
    // Cleared even after a failure, so dropped output does not pile up.
    out.used = 0;
    return !out.failed;
}
