// How the second command line's jobs read their input: the whole file, with
// the reason of a failure in the job's report.
#pragma once

#include <string>

#include "io/byte_buffer.h"
#include "job_result.h"

// Reads the file named `path` into `bytes`: Done, or InputUnreadable (it
// cannot be opened or read) or NoMemory, with the reason in `report`.
JobResult read_input_file(const std::string& path, ByteBuffer& bytes, JobReport& report);
