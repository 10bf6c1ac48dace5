/*
 * Parses the second command line in one pass over the arguments. Each argument is either collected
 * as an input or looked up in option_rows and applied to Options. Every row found is remembered,
 * because an option may come before the mode it belongs to. After the loop, --help or --version
 * ends parsing with success. Otherwise the mode, the options that belong to it, the inputs and the
 * clashes between --output and --show are checked, in that order. The first failure is returned as
 * false, with `problem` holding the one-line message.
 */
#include "cli/options.h"

#include <array>
#include <charconv>
#include <string_view>

namespace {

enum class Name { Help, Version, Preview, Output, Scale, Text, Show };

// Every option of the second command line: its long name, whether it takes
// a value, and the modes it applies to (none listed: it is a mode itself).
struct OptionRow {
    std::string_view name;
    Name option;
    bool takes_value;
    Mode only_for;  // None: any mode
};

// Options are found by a linear scan on the long name. A new option needs a row here, a Name and a
// case in parse_options' switch.
constexpr std::array<OptionRow, 7> option_rows = {{
    {"help", Name::Help, false, Mode::None},
    {"version", Name::Version, false, Mode::None},
    {"preview", Name::Preview, false, Mode::None},
    {"output", Name::Output, true, Mode::None},
    {"scale", Name::Scale, true, Mode::Preview},
    {"text", Name::Text, true, Mode::Preview},
    {"show", Name::Show, false, Mode::Preview},
}};

constexpr std::uint32_t largest_scale = 100;

// Gives the spelling used in messages. Mode::None yields an empty string, which no message
// reaches, because set_mode is only called with a real mode.
std::string_view mode_option(Mode mode) {
    switch (mode) {
        case Mode::Preview:
            return "--preview";
        case Mode::Help:
            return "--help";
        case Mode::Version:
            return "--version";
        case Mode::None:
            break;
    }
    return "";
}

// A mode of work; --help and --version are settled after all arguments.
bool set_mode(Options& options, Mode mode, std::string& problem) {
    // Giving the same mode twice is accepted: `--preview --preview` passes, but a second,
    // different mode fails.
    if (options.mode != Mode::None && options.mode != mode) {
        problem =
            "choose one mode: " + std::string(mode_option(options.mode)) + " or " + std::string(mode_option(mode));
        return false;
    }
    options.mode = mode;
    return true;
}

bool parse_scale(std::string_view value, std::uint32_t& scale, std::string& problem) {
    std::uint32_t number = 0;
    const auto result = std::from_chars(value.data(), value.data() + value.size(), number);
    // from_chars accepts no leading '+' or space. The end check rejects trailing text, and the
    // range check rejects zero and values above 100. So "3x", "0" and "101" fail, while "100"
    // passes. A number too large for 32 bits fails through `ec`.
    if (result.ec != std::errc{} || result.ptr != value.data() + value.size() || number < 1 || number > largest_scale) {
        problem = "--scale takes a whole number from 1 to " + std::to_string(largest_scale) + ", not '" +
                  std::string(value) + "'";
        return false;
    }
    scale = number;
    return true;
}

}  // namespace

bool parse_options(std::span<const std::string> arguments, Options& options, std::string& problem) {
    // Resets everything first, so a reused Options keeps nothing from an earlier parse.
    options = Options{};
    std::vector<const OptionRow*> given;  // checked against the mode once it is known
    bool options_ended = false;
    bool help = false;
    bool version = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // A lone "-" and any argument not starting with '-' count as inputs. After "--", even
        // "--help" is an input.
        if (options_ended || argument == "-" || !argument.starts_with("-")) {
            options.inputs.push_back(argument);
            continue;
        }
        if (argument == "--") {
            options_ended = true;
            continue;
        }
        // The option's name and, when it is attached, its value.
        std::string_view name;
        std::optional<std::string> value;
        if (argument.starts_with("--")) {
            const std::size_t equals = argument.find('=');
            // "--scale=4" gives the name "scale" and the value "4". "--text=" gives an empty value
            // that still counts as attached. "--scale" gives the name only.
            name = std::string_view(argument).substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
            if (equals != std::string::npos) value = argument.substr(equals + 1);
        } else if (argument.starts_with("-o")) {
            name = "output";
            if (argument.size() > 2) value = argument.substr(2);
        } else {
            problem = "unknown option '" + argument + "'";
            return false;
        }
        const OptionRow* row = nullptr;
        for (const OptionRow& candidate : option_rows) {
            if (candidate.name == name) row = &candidate;
        }
        if (row == nullptr) {
            problem = "unknown option '" + argument + "'";
            return false;
        }
        // The message always shows the long spelling, so "-o" without a value is reported as
        // --output.
        const std::string shown = "--" + std::string(row->name);
        if (row->takes_value && !value) {
            if (i + 1 == arguments.size()) {
                problem = "option " + shown + " needs a value";
                return false;
            }
            // The next argument becomes the value even when it starts with '-', so `--text -x`
            // sets the text to "-x".
            value = arguments[++i];
        } else if (!row->takes_value && value) {
            problem = "option " + shown + " takes no value";
            return false;
        }
        // Kept for the per-mode check below, which needs the mode from the whole command line.
        given.push_back(row);
        switch (row->option) {
            case Name::Help:
                help = true;
                break;
            case Name::Version:
                version = true;
                break;
            case Name::Preview:
                if (!set_mode(options, Mode::Preview, problem)) return false;
                break;
            case Name::Output:
                options.output = *value;
                break;
            case Name::Scale:
                if (!parse_scale(*value, options.scale, problem)) return false;
                break;
            case Name::Text:
                options.text = *value;
                break;
            case Name::Show:
                options.show = true;
                break;
        }
    }

    // --help, and then --version, answer whatever else is asked.
    if (help || version) {
        // --help wins over --version. Both skip every later check, so `--help --scale 5` succeeds,
        // but an unknown option has already failed inside the loop.
        options.mode = help ? Mode::Help : Mode::Version;
        return true;
    }
    if (options.mode == Mode::None) {
        problem = "no mode: give --preview (or --help)";
        return false;
    }
    // Runs only now, so `--scale 4 --preview a.tbl` is accepted: the mode may come after its
    // options.
    for (const OptionRow* row : given) {
        if (row->only_for != Mode::None && row->only_for != options.mode) {
            problem =
                "--" + std::string(row->name) + " applies to " + std::string(mode_option(row->only_for)) + " only";
            return false;
        }
    }
    if (options.inputs.empty()) {
        problem = std::string(mode_option(options.mode)) + " needs at least one file";
        return false;
    }
    // One output name cannot serve several inputs. Two files with -o fail with a count of 2.
    if (options.output && options.inputs.size() > 1) {
        problem = "--output names one file, but " + std::to_string(options.inputs.size()) + " files are given";
        return false;
    }
    if (options.show && options.output) {
        problem = "--show prints the preview instead of writing it: leave out --output";
        return false;
    }
    return true;
}
