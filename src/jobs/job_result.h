// How a job ended: one result for every job of the converter. The classic
// command line turns each into its message and exit status in one table
// (cli/classic_messages.h); the second command line prints what the job's
// report says.
#pragma once

#include <string>
#include <utility>
#include <vector>

enum class JobResult {
    Done,
    InputUnreadable,   // the input cannot be opened or read
    InvalidFont,       // not a font the packer can take
    NoMemory,          // no memory for the input or the glyph records
    OutputNotCreated,  // the output file cannot be created
    WriteFailed,       // a write, the close or the final rename failed
    WrongColourDepth,  // a picture of another depth than 24 bits
    ImageTooLarge,     // wider or taller than the table's size bytes can state
    InvalidTable,      // not a table as the converter writes it
    NothingToDraw,     // a preview that cannot be drawn (no pixels, a missing character, too large)
    InvalidName,       // no constant's name can be made for the table
    InvalidPicture,    // not a picture the --image mode reads
};

// What a job of the second command line tells the user about one input:
// notes (a summary of what it read or wrote), warnings, and for a result
// other than Done, why. The command line prints each as "basconst: FILE: ...".
struct JobReport {
    std::vector<std::string> notes;
    std::vector<std::string> warnings;
    std::string reason;
};

// Ends a job with `result`, telling why in its report.
inline JobResult job_failed(JobReport& report, JobResult result, std::string reason) {
    report.reason = std::move(reason);
    return result;
}
