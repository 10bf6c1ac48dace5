#include "cli/console.h"

#include <cstdio>
#include <string>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

void print_diagnostic(std::string_view text, std::string_view argument) {
    std::string message;
    message.reserve(text.size() + argument.size());
    message.append(text).append(argument);
#ifdef _WIN32
    // The bytes as they are: no carriage return before a line feed.
    std::fflush(stdout);
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    std::fwrite(message.data(), 1, message.size(), stdout);
    std::fflush(stdout);
}
