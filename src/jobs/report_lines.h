// The words the second command line prints on standard error, as lines: one
// place for them, so that the page in the browser shows exactly what the
// command line prints for the same input.
#pragma once

#include <string>
#include <vector>

#include "jobs/options.h"
#include "jobs/job_result.h"

// What a job's report about `file` prints: "basconst: FILE: NOTE" for each
// note, "basconst: FILE: warning: WARNING" for each warning, and for a result
// other than Done, "basconst: FILE: REASON" last.
struct ReportLines {
    std::vector<std::string> notes;
    std::vector<std::string> warnings;
    std::string error;  // empty when the job was done
};

ReportLines report_lines(const std::string& file, const JobReport& report, JobResult result);

// Why a job of `mode` failed when memory ran out where the job does not
// report it itself: "no memory to convert it" for a conversion, "no memory
// for the preview" for a preview.
std::string no_memory_reason(Mode mode);

// The one line a usage error prints: "basconst: PROBLEM (see basconst --help)".
std::string usage_error_line(const std::string& problem);
