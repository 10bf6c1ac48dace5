// How the second command line's jobs read their input: the whole file, with
// the reason of a failure in the job's report.
#pragma once

#include <cstdint>
#include <string>

#include "io/byte_buffer.h"
#include "jobs/job_result.h"

// The most read of an input that cannot tell its length (a pipe, a terminal,
// a device), in each mode: far more than any real font, picture or table, so
// that only a stream that never ends, or a wrong file, meets it.
struct StreamLimit {
    std::uint64_t bytes;
    const char* what;  // "a font": what the mode reads
};

// The largest fonts, collections of CJK faces, are some tens of megabytes.
inline constexpr StreamLimit font_stream_limit{std::uint64_t{256} << 20, "a font"};
// A 16,384 x 16,384 picture as an uncompressed 24-bit BMP is 805 MB.
inline constexpr StreamLimit picture_stream_limit{std::uint64_t{1} << 30, "a picture"};
// A table of a 4096 x 4096 picture is about 160 MB; a font table at most 6 MB.
inline constexpr StreamLimit table_stream_limit{std::uint64_t{1} << 30, "a table"};

// Reads the file named `path` into `bytes`: Done, or InputUnreadable (it
// cannot be opened or read, is a folder, or is a stream longer than `limit`)
// or NoMemory, with the reason in `report`.
JobResult read_input_file(const std::string& path, const StreamLimit& limit, ByteBuffer& bytes, JobReport& report);
