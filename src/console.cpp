/*
 * Writes `text` and then `argument` to standard output as one block, flushed at once.
 */
#include "console.h"

#include <cstdio>
#include <string>

void print_diagnostic(std::string_view text, std::string_view argument) {
    std::string message;
    message.reserve(text.size() + argument.size());
    message.append(text).append(argument);
    std::fwrite(message.data(), 1, message.size(), stdout);
    std::fflush(stdout);
}
