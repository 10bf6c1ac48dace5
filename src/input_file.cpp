/*
 * Opens the named file in binary mode and reads it whole into a buffer through the file I/O layer,
 * turning each outcome into a job result with its reason written to the report.
 */
#include "input_file.h"

#include "io/file_io.h"

JobResult read_input_file(const std::string& path, ByteBuffer& bytes, JobReport& report) {
    const FilePtr file = open_file(path_from_name(path), "rb");
    if (!file) {
        report.reason = "cannot open it";
        return JobResult::InputUnreadable;
    }
    ByteSource source = file_source(file.get());
    // Complete is the only case that gives Done; Short and Failed both fall through to
    // InputUnreadable with the same reason.
    switch (read_all(source, bytes)) {
        case ReadResult::Complete:
            return JobResult::Done;
        case ReadResult::NoMemory:
            report.reason = "no memory to read it";
            return JobResult::NoMemory;
        case ReadResult::Short:
        case ReadResult::Failed:
            break;
    }
    report.reason = "cannot read it";
    return JobResult::InputUnreadable;
}
