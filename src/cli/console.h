#pragma once

#include <string_view>

// Prints a diagnostic on standard output: `text` followed by `argument`, as one
// block, flushed at once. Diagnostics carry their own line feeds.
void print_diagnostic(std::string_view text, std::string_view argument = {});
