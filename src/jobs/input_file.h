// How the second command line's jobs read their input: the whole file, with
// the reason of a failure in the job's report.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "io/byte_buffer.h"
#include "io/file_io.h"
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

// The job's result for how reading an input ended: Done, NoMemory,
// `short_input` for an input that ends before what was to be read, and
// InputUnreadable for a read that failed.
JobResult read_job_result(ReadResult result, JobResult short_input);

// Reads the file named `path` into `bytes`: Done, or InputUnreadable (it
// cannot be opened or read, is a folder, or is a stream longer than `limit`)
// or NoMemory, with the reason in `report`.
JobResult read_input_file(const std::string& path, const StreamLimit& limit, ByteBuffer& bytes, JobReport& report);

// What a conversion of the second command line starts from.
struct NamedInput {
    std::string constant;  // the table's constant, without its `$`
    ByteBuffer bytes;      // the input, whole
};

// How a conversion of the second command line starts, in this order:
// OutputNotCreated for a `refusal` of its outputs (output_refusal, empty when
// none); the constant of the table written to `output` named (`name`, or
// else after the output's stem; see output_naming.h); then the input at
// `path` read whole. Done, or InvalidName or what read_input_file gives, with
// the reason in `report`.
JobResult name_and_read(const std::string& path, const std::string& output, std::string_view refusal,
                        const std::optional<std::string>& name, const StreamLimit& limit, NamedInput& input,
                        JobReport& report);
