#include "cli/classic_command_line.h"

#include <new>

#include "cli/classic_messages.h"
#include "cli/console.h"
#include "jobs/classic_font_job.h"
#include "jobs/classic_image_job.h"

namespace {

// Prints the row's text and the file it names; returns its exit status.
int report(ClassicSource source, JobResult result, std::string_view input, std::string_view output) {
    const ClassicMessage* message = classic_message(source, result);
    if (message == nullptr) return 1;  // no job returns a result without a row
    if (!message->text.empty()) {
        const std::string_view file = message->file == NamedFile::Input    ? input
                                      : message->file == NamedFile::Output ? output
                                                                           : std::string_view();
        print_diagnostic(message->text, file);
    }
    return message->status;
}

// The job on NAME; memory that runs out where the job does not report it
// itself ends the job as NoMemory, not the program.
JobResult run_job(JobResult (*job)(std::string_view), std::string_view name) {
    try {
        return job(name);
    } catch (const std::bad_alloc&) {
        return JobResult::NoMemory;
    }
}

}  // namespace

int run_classic_command_line(std::span<const std::string> arguments) {
    if (arguments.size() < 3) return report(ClassicSource::MissingArgument, JobResult::Done, {}, {});
    const std::string& option = arguments[1];
    if (option.empty() || option[0] != '-') return report(ClassicSource::NotAnOption, JobResult::Done, {}, {});
    const std::string& name = arguments[2];
    const char letter = option.size() > 1 ? option[1] : '\0';
    if (letter == 'f') {
        return report(ClassicSource::FontJob, run_job(convert_font_to_bas, name), font_input_path(name),
                      font_table_path(name));
    }
    if (letter == 'b') {
        return report(ClassicSource::ImageJob, run_job(convert_bmp_to_bas, name), image_input_path(name),
                      image_table_path(name));
    }
    return report(ClassicSource::OtherLetter, JobResult::Done, {}, {});
}
