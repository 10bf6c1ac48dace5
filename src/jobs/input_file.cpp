/*
 * Reads a job's input whole and turns how the read ended into a JobResult, with the reason in the
 * report. A file that tells its length is read in full, and a stream only up to its mode's
 * StreamLimit. name_and_read checks the output refusal and the constant's name before reading.
 */
#include "jobs/input_file.h"

#include "io/file_io.h"
#include "jobs/output_naming.h"

namespace {

// "256 MiB" or "1 GiB".
std::string binary_size(std::uint64_t bytes) {
    // A whole number of gibibytes prints as GiB, and anything else as MiB rounded down: 1<<30
    // gives "1 GiB", 256<<20 gives "256 MiB".
    return bytes % (std::uint64_t{1} << 30) == 0 ? std::to_string(bytes >> 30) + " GiB"
                                                 : std::to_string(bytes >> 20) + " MiB";
}

}  // namespace

JobResult read_job_result(ReadResult result, JobResult short_input) {
    if (result == ReadResult::Complete) return JobResult::Done;
    if (result == ReadResult::NoMemory) return JobResult::NoMemory;
    return result == ReadResult::Short ? short_input : JobResult::InputUnreadable;
}

JobResult read_input_file(const std::string& path, const StreamLimit& limit, ByteBuffer& bytes, JobReport& report) {
    const InputFile input = open_input(path_from_name(path));
    if (input.folder) return job_failed(report, JobResult::InputUnreadable, "it is a folder");
    if (!input.file) return job_failed(report, JobResult::InputUnreadable, "cannot open it");
    ByteSource source = file_source(input.file.get());
    // Only a source with no remaining count is capped; a sized file is read without a cap.
    const bool stream = !source.remaining;
    switch (read_job_result(read_all(source, bytes, stream ? limit.bytes : UINT64_MAX), JobResult::InputUnreadable)) {
        case JobResult::Done:
            // Reaching exactly the limit is not yet too much. One more byte is tried, and only if
            // it arrives is the buffer freed and the input refused.
            if (stream && bytes.size() == limit.bytes && skip_bytes(source, 1) == ReadResult::Complete) {
                bytes = ByteBuffer();
                return job_failed(report, JobResult::InputUnreadable,
                                  "more than " + binary_size(limit.bytes) + " (" + std::to_string(limit.bytes) +
                                      " bytes) arrived: basconst reads " + limit.what +
                                      " from a pipe or device up to that size");
            }
            return JobResult::Done;
        case JobResult::NoMemory:
            return job_failed(report, JobResult::NoMemory, "no memory to read it");
        default:
            break;
    }
    return job_failed(report, JobResult::InputUnreadable, "cannot read it");
}

JobResult name_and_read(const std::string& path, const std::string& output, std::string_view refusal,
                        const std::optional<std::string>& name, const StreamLimit& limit, NamedInput& input,
                        JobReport& report) {
    // A refused output or a bad name fails before any byte is read.
    if (!refusal.empty()) return job_failed(report, JobResult::OutputNotCreated, std::string(refusal));
    std::string problem;
    if (!constant_name(output, name, input.constant, problem)) {
        return job_failed(report, JobResult::InvalidName, problem);
    }
    return read_input_file(path, limit, input.bytes, report);
}
