// The file layer under the converters: files opened by name, and inputs read
// a bounded range at a time. Outputs are written through output_file.h.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include "io/byte_buffer.h"

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// The file named by a name argument or a path built from one. On Linux names
// are bytes as the user typed them and are never reinterpreted; on Windows they
// are UTF-8 (as the driver passes its arguments on) and become UTF-16 names.
std::filesystem::path path_from_name(std::string_view name);

// Opens `path` with a C stdio mode ("rb", "wbx", ...); null when it fails.
// Always give "b": files are read and written byte for byte on every platform.
FilePtr open_file(const std::filesystem::path& path, const char* mode);

// --- Reading ----------------------------------------------------------------

// An input file opened for reading. A folder is never opened: it has no
// bytes to read, though some systems let it be opened (Linux then reports its
// length as huge, and every read fails).
struct InputFile {
    FilePtr file;         // null when the input cannot be read,
    bool folder = false;  // for one thing because it is a folder
};

// Opens the file at `path` for reading, as it is: a regular file, or a pipe,
// terminal or device, which are read as streams.
InputFile open_input(const std::filesystem::path& path);

// Where an input's bytes come from: an open file, or bytes in memory (for
// tests, fuzzers and in-memory conversion). Every input is read through one,
// a bounded range at a time, into a ByteBuffer.
struct ByteSource {
    std::FILE* file = nullptr;             // read from this stream when set,
    std::span<const std::uint8_t> memory;  // else from these bytes
    // The bytes still to come, when the source can tell (a regular file,
    // memory); unknown for a pipe, a terminal or a device. A reader can then
    // refuse a claim the source cannot supply before allocating anything for
    // it.
    std::optional<std::uint64_t> remaining;
};

// A file source, from the stream's current position; its length is known for
// a regular file only (a device such as /dev/zero may say 0 and never end).
// The stream is not closed.
ByteSource file_source(std::FILE* file);
ByteSource memory_source(std::span<const std::uint8_t> bytes);

enum class ReadResult {
    Complete,  // every byte asked for arrived
    Short,     // the source ended first
    Failed,    // the source could not be read
    NoMemory,  // no buffer for the bytes
};

// Appends the next `count` bytes of `source` to `bytes`. Never allocates for
// bytes that cannot arrive: a source of known length that holds fewer is
// Short at once, with nothing read, and one of unknown length is read in
// growing steps. On any result but Complete, `bytes` holds what it held before
// (a source of unknown length has still been read as far as it went).
ReadResult read_bytes(ByteSource& source, ByteBuffer& bytes, std::uint64_t count);

// Appends everything the source still holds to `bytes`, or only its next
// `most` bytes when it holds more (skip_bytes then tells whether it went on):
// Complete, or Failed or NoMemory (with `bytes` as it was). A source of
// unknown length is read in growing steps, and no buffer grows past `most`.
ReadResult read_all(ByteSource& source, ByteBuffer& bytes, std::uint64_t most = UINT64_MAX);

// Passes over the next `count` bytes. Short when the source ends first.
ReadResult skip_bytes(ByteSource& source, std::uint64_t count);
