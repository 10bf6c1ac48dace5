// basconst: converts a BFF font (-f NAME) or a 24-bit BMP (-b NAME) into a
// constant table for the device's BASIC.
#include <csignal>
#include <string>
#include <vector>

#include "console.h"
#include "font/font_writers.h"
#include "image/image_writer.h"

#ifdef _WIN32
#include "utf16.h"
#endif

namespace {

// Checks the arguments (element 0 is the program's name and is never looked
// at), runs the job that the option names and returns the exit status.
// Arguments are UTF-8 on Windows and bytes as given on Linux.
int run_driver(const std::vector<std::string>& arguments) {
    if (arguments.size() < 3) {
        print_diagnostic("\nExpecing font/bmp file name without the BFF extension\n");
        return 1;
    }
    const std::string& option = arguments[1];
    if (option.empty() || option[0] != '-') {
        print_diagnostic("\nexpecting -f or -b");
        return 1;
    }
    const char letter = option.size() > 1 ? option[1] : '\0';
    if (letter == 'f') return convert_font_to_bas(arguments[2]) == 0 ? 0 : 1;
    if (letter == 'b') return convert_bmp_to_bas(arguments[2]) == 0 ? 0 : 1;
    // Any other letter, or a lone dash: no job runs.
    return 1;
}

}  // namespace

#ifdef _WIN32

// `*` and `?` reach the program as typed: the C runtime expands no wildcards,
// whatever its default.
extern "C" {
int _dowildcard = 0;
}

// The arguments as UTF-16, so that names outside the system code page survive.
int wmain(int argc, wchar_t** argv) {
    std::vector<std::string> arguments;
    for (int i = 0; i < argc; ++i) {
        const std::wstring_view argument(argv[i]);
        arguments.push_back(utf8_from_utf16(std::u16string(argument.begin(), argument.end())));
    }
    return run_driver(arguments);
}

#else

int main(int argc, char** argv) {
#ifdef SIGXFSZ
    // Past a file size limit a write is to fail, not to end the process: the
    // job then reports it and removes its temporary file.
    std::signal(SIGXFSZ, SIG_IGN);
#endif
    return run_driver(std::vector<std::string>(argv, argv + argc));
}

#endif
