// Everything the classic command line (`-f NAME`, `-b NAME`) prints, and its
// exit statuses: one table, a row per line of the README's table of
// situations, in the same order and with the same words.
#pragma once

#include <span>
#include <string_view>

#include "jobs/job_result.h"

// Who speaks: the driver about its arguments, or one of the two jobs.
enum class ClassicSource {
    MissingArgument,  // fewer than two arguments after the program's name
    NotAnOption,      // the first argument does not begin with `-`
    FontJob,          // -f
    ImageJob,         // -b
    OtherLetter,      // a dash with any other letter, or a lone dash
};

// The file a message ends with.
enum class NamedFile { None, Input, Output };

struct ClassicMessage {
    std::string_view situation;  // the README's words for it
    ClassicSource source;
    JobResult result;       // for the jobs' rows; Done for the driver's own
    std::string_view text;  // printed on standard output; empty for nothing
    NamedFile file;         // what follows the text
    int status;             // the exit status
};

inline constexpr ClassicMessage classic_messages[] = {
    {"fewer than two arguments", ClassicSource::MissingArgument, JobResult::Done,
     "\nExpecing font/bmp file name without the BFF extension\n", NamedFile::None, 1},
    {"the first argument does not begin with `-`", ClassicSource::NotAnOption, JobResult::Done, "\nexpecting -f or -b",
     NamedFile::None, 1},
    {"`-f`: table written", ClassicSource::FontJob, JobResult::Done, "", NamedFile::None, 0},
    {"`-f`: `NAME.bff` cannot be opened or read", ClassicSource::FontJob, JobResult::InputUnreadable,
     "\nCant open file ", NamedFile::Input, 1},
    {"`-f`: the file is not a font the converter can pack", ClassicSource::FontJob, JobResult::InvalidFont,
     "\nInvalid font file ", NamedFile::Input, 1},
    {"`-f`: no memory for the font", ClassicSource::FontJob, JobResult::NoMemory, "", NamedFile::None, 1},
    {"`-f`: the table cannot be written completely", ClassicSource::FontJob, JobResult::WriteFailed,
     "\nCant write file ", NamedFile::Output, 1},
    {"`-f`: the output cannot be created", ClassicSource::FontJob, JobResult::OutputNotCreated, "", NamedFile::None, 1},
    {"`-b`: table written", ClassicSource::ImageJob, JobResult::Done, "", NamedFile::None, 0},
    {"`-b`: `NAME.bmp` cannot be opened, or is not a BMP the converter reads", ClassicSource::ImageJob,
     JobResult::InputUnreadable, "\nCant open file ", NamedFile::Input, 1},
    {"`-b`: an 8- or 32-bit BMP", ClassicSource::ImageJob, JobResult::WrongColourDepth, "\nColour depth is not 24!",
     NamedFile::None, 1},
    {"`-b`: wider or taller than 65535 pixels", ClassicSource::ImageJob, JobResult::ImageTooLarge,
     "\nImage too large for the table ", NamedFile::Input, 1},
    {"`-b`: the output cannot be created", ClassicSource::ImageJob, JobResult::OutputNotCreated, "\nCant open file ",
     NamedFile::Output, 1},
    {"`-b`: the table cannot be written completely", ClassicSource::ImageJob, JobResult::WriteFailed,
     "\nCant write file ", NamedFile::Output, 1},
    {"`-b`: no memory to write the table", ClassicSource::ImageJob, JobResult::NoMemory, "", NamedFile::None, 1},
    {"a dash with any other letter, or a lone dash", ClassicSource::OtherLetter, JobResult::Done, "", NamedFile::None,
     1},
};

// The row for `source` and, for a job, its `result`; null when there is none
// (a result the job cannot return).
const ClassicMessage* classic_message(ClassicSource source, JobResult result = JobResult::Done);
