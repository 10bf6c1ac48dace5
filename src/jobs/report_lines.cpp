/*
 * Formats a job's report into the lines printed on standard error, each prefixed "basconst: " and
 * the file's name. The error line is filled only for a result other than Done, from the report's
 * reason.
 */
#include "jobs/report_lines.h"

ReportLines report_lines(const std::string& file, const JobReport& report, JobResult result) {
    ReportLines lines;
    for (const std::string& note : report.notes) lines.notes.push_back("basconst: " + file + ": " + note);
    for (const std::string& warning : report.warnings) {
        lines.warnings.push_back("basconst: " + file + ": warning: " + warning);
    }
    if (result != JobResult::Done) lines.error = "basconst: " + file + ": " + report.reason;
    return lines;
}

std::string usage_error_line(const std::string& problem) {
    return "basconst: " + problem + " (see basconst --help)";
}

std::string no_memory_reason(Mode mode) {
    return mode == Mode::Preview ? "no memory for the preview" : "no memory to convert it";
}
