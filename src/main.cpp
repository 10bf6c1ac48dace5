// basconst: converts fonts and pictures into constant tables for the device's
// BASIC, and shows what the device will draw from them. The first argument
// chooses the command line: the classic one (-f NAME, -b NAME), or the second
// one when it begins with `--`.
#include <csignal>
#include <new>
#include <string>
#include <vector>

#include "cli/classic_command_line.h"
#include "cli/command_line.h"
#include "cli/console.h"

#ifdef _WIN32
#include "io/utf16.h"
#endif

namespace {

int run(const std::vector<std::string>& arguments) {
    if (arguments.size() > 1 && arguments[1].starts_with("--")) return run_command_line(arguments);
    return run_classic_command_line(arguments);
}

// Runs the command line on the arguments `make_arguments` gives. Memory that
// runs out where no job reports it (the jobs report their own) ends the
// program with status 1 and a line saying so, never an abort.
template <typename MakeArguments>
int run_within_memory(MakeArguments make_arguments) {
    try {
        return run(make_arguments());
    } catch (const std::bad_alloc&) {
        // Everything allocated is released by now; a line this short can
        // still be written.
        try {
            print_error_line("basconst: no memory");
        } catch (const std::bad_alloc&) {
        }
        return 1;
    }
}

}  // namespace

#ifdef _WIN32

// `*` and `?` reach the program as typed: the C runtime expands no wildcards,
// whatever its default.
extern "C" {
int _dowildcard = 0;
}

// The arguments as UTF-16, so that names outside the system code page survive;
// the converter works on them as UTF-8.
int wmain(int argc, wchar_t** argv) {
    return run_within_memory([argc, argv] {
        std::vector<std::string> arguments;
        for (int i = 0; i < argc; ++i) {
            const std::wstring_view argument(argv[i]);
            arguments.push_back(utf8_from_utf16(std::u16string(argument.begin(), argument.end())));
        }
        return arguments;
    });
}

#else

// The arguments as the bytes given.
int main(int argc, char** argv) {
#ifdef SIGXFSZ
    // Past a file size limit a write is to fail, not to end the process: the
    // job then reports it and removes its temporary file.
    std::signal(SIGXFSZ, SIG_IGN);
#endif
    return run_within_memory([argc, argv] { return std::vector<std::string>(argv, argv + argc); });
}

#endif
