// The thin file layer under the converters: opening files by name, reading a
// whole input, and writing an output so that it appears complete or not at all.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "byte_buffer.h"
#include "text_output.h"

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

enum ReadFileResult : int {
    read_file_ok = 0,
    read_file_open_failed = 1,  // missing, unreadable or not a file
    read_file_no_memory = 2,
};

// Appends the next bytes of `file` to `bytes`, up to its end or until `limit`
// bytes have been added. `expected`, the number likely to come, sizes the
// buffer; more or fewer are read as they are found.
ReadFileResult read_file_bytes(std::FILE* file, ByteBuffer& bytes, std::uint64_t limit, std::uint64_t expected);

// An output file written under a temporary name in the target's folder and
// renamed over the target only when complete. Until then an existing target is
// untouched, and an output that is never committed leaves no file behind.
struct ReplacingFile {
    std::filesystem::path target;
    std::filesystem::path temporary;
    FilePtr file;
    bool write_failed = false;

    ReplacingFile() = default;
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;
    ~ReplacingFile();
};

// Creates the temporary file for `target`; false when no file can be created.
bool replacing_file_open(ReplacingFile& output, const std::filesystem::path& target);

// A sink that writes to the temporary file.
ByteSink replacing_file_sink(ReplacingFile& output);

// Closes the temporary file and renames it over the target. False when any
// write, the close or the rename failed; the temporary file is then removed.
bool replacing_file_commit(ReplacingFile& output);

// Writes `bytes` as the whole file at `path`, through a ReplacingFile: the file
// appears complete or not at all. For the tools that make sample and test inputs.
bool write_file_bytes(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);
