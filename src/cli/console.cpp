/*
 * Writes text byte for byte to standard output or standard error through one helper, which on
 * Windows first switches the stream to binary mode and flushes whatever was buffered in text mode.
 * Diagnostics and output go to standard output and error lines to standard error. prepare_terminal
 * only acts on Windows.
 */
#include "cli/console.h"

#include <cstdio>
#include <string>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#endif

namespace {

bool write_all(std::FILE* stream, std::string_view bytes) {
#ifdef _WIN32
    // The bytes as they are: no carriage return before a line feed.
    std::fflush(stream);
    _setmode(_fileno(stream), _O_BINARY);
#endif
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), stream) == bytes.size();
    // Flushing after every write sends each piece out at once. A failed flush counts as a failed
    // write, so a full disk or a closed pipe reaches print_output's caller.
    return std::fflush(stream) == 0 && written;
}

}  // namespace

void print_diagnostic(std::string_view text, std::string_view argument) {
    std::string message;
    message.reserve(text.size() + argument.size());
    message.append(text).append(argument);
    write_all(stdout, message);
}

bool print_output(std::string_view text) {
    return write_all(stdout, text);
}

void print_error_line(std::string_view line) {
    std::string message(line);
    message += '\n';
    write_all(stderr, message);
}

void prepare_terminal() {
#ifdef _WIN32
    SetConsoleOutputCP(CP_UTF8);
    const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD mode = 0;
    if (GetConsoleMode(out, &mode)) SetConsoleMode(out, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
#endif
}
