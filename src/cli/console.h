// What the command lines print: byte for byte on every platform (no carriage
// return is added before a line feed on Windows), each piece flushed at once.
#pragma once

#include <string_view>

// A classic diagnostic on standard output: `text` followed by `argument`, as
// one block. Diagnostics carry their own line feeds.
void print_diagnostic(std::string_view text, std::string_view argument = {});

// `text` on standard output; false when it could not all be written (a full
// disk, a closed pipe), which the caller reports.
[[nodiscard]] bool print_output(std::string_view text);

// `line` and a line feed on standard error.
void print_error_line(std::string_view line);

// Makes a terminal on standard output show UTF-8 and colour escape sequences
// (Windows' console needs asking; elsewhere nothing happens).
void prepare_terminal();
