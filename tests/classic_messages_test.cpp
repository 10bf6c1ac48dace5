// The classic command line's table of messages is the README's table of
// situations, row for row: what the README promises is what the code prints.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "cli/classic_messages.h"
#include "fixtures.h"

namespace {

// The README shows a file a message names by its pattern.
std::string shown_file(const ClassicMessage& message) {
    const bool font = message.source == ClassicSource::FontJob;
    switch (message.file) {
        case NamedFile::Input:
            return font ? "NAME.bff" : "NAME.bmp";
        case NamedFile::Output:
            return font ? "OUTPUT" : "NAME.bas";
        case NamedFile::None:
            break;
    }
    return "";
}

// A row as the README writes it: the text with `\n` for a line feed, in
// backquotes, or "nothing".
std::string readme_row(const ClassicMessage& message) {
    std::string printed = "nothing";
    if (!message.text.empty()) {
        printed = "`";
        for (const char c : message.text) printed += c == '\n' ? std::string("\\n") : std::string(1, c);
        printed += shown_file(message) + "`";
    }
    return "| " + std::string(message.situation) + " | " + printed + " | " + std::to_string(message.status) + " |";
}

TEST(ClassicMessages, AreTheReadmesTableRowForRow) {
    const std::vector<std::string> lines = test::lines_of(test::read_file(BASCONST_SOURCE_DIR "/README.md"));
    const std::string header = "| Situation | Printed on standard output | Exit status |";
    auto line = std::find(lines.begin(), lines.end(), header);
    ASSERT_NE(line, lines.end()) << "the README has no table of situations";
    line += 2;  // past the header and its rule
    std::vector<std::string> readme;
    for (; line != lines.end() && line->starts_with("|"); ++line) readme.push_back(*line);

    std::vector<std::string> code;
    for (const ClassicMessage& message : classic_messages) code.push_back(readme_row(message));
    EXPECT_EQ(readme, code);
}

TEST(ClassicMessages, EveryResultOfAJobHasARow) {
    // The results each job can end with (see font_job.h and image_job.h).
    for (const JobResult result : {JobResult::Done, JobResult::InputUnreadable, JobResult::InvalidFont,
                                   JobResult::NoMemory, JobResult::OutputNotCreated, JobResult::WriteFailed}) {
        EXPECT_NE(classic_message(ClassicSource::FontJob, result), nullptr) << static_cast<int>(result);
    }
    for (const JobResult result :
         {JobResult::Done, JobResult::InputUnreadable, JobResult::WrongColourDepth, JobResult::ImageTooLarge,
          JobResult::OutputNotCreated, JobResult::WriteFailed, JobResult::NoMemory}) {
        EXPECT_NE(classic_message(ClassicSource::ImageJob, result), nullptr) << static_cast<int>(result);
    }
}

}  // namespace
