/*
 * Parses the second command line's arguments into Options in two passes. parse_options walks the
 * arguments once, splits each option into a name and a value, finds its row in option_rows and
 * calls that row's setter. The setter writes into Options, or into the Parsing flags for --help
 * and --version, and inputs are collected as they come. Only after every argument is read does
 * usage_problem check the command as a whole, because an option may come before the mode it
 * belongs to. Each row whose setter ran is kept in order, so that check can name the first option
 * of a wrong mode.
 */
#include "jobs/options.h"

#include <array>
#include <charconv>
#include <string_view>

#include "jobs/geometry_options.h"

namespace {

// The modes an option applies to, as bits.
constexpr unsigned any_mode = 0;
// A mode's bit is its enumerator's value used as a shift: Preview is 3, Font 4 and Image 5, so
// bit(Mode::Font) is 16. This leaves zero free to mean every mode, as any_mode does.
constexpr unsigned bit(Mode mode) {
    return 1u << static_cast<unsigned>(mode);
}

std::string mode_option(Mode mode) {
    switch (mode) {
        case Mode::Preview:
            return "--preview";
        case Mode::Font:
            return "--font";
        case Mode::Image:
            return "--image";
        case Mode::Help:
            return "--help";
        case Mode::Version:
            return "--version";
        case Mode::None:
            break;
    }
    return "";
}

// The modes in `modes`, as a message names them: "--font or --image".
std::string mode_options(unsigned modes) {
    std::string names;
    // Modes are named in this fixed order whatever bits are set, so bit(Mode::Font) |
    // bit(Mode::Image) gives "--font or --image"; Help, Version and None are never named.
    for (const Mode mode : {Mode::Preview, Mode::Font, Mode::Image}) {
        if ((modes & bit(mode)) == 0) continue;
        names += (names.empty() ? "" : " or ") + mode_option(mode);
    }
    return names;
}

// Giving the mode already chosen again succeeds, so --font --font is one mode. Only a second,
// different mode is refused, and the message names the first mode before the new one.
bool set_mode(Options& options, Mode mode, std::string& problem) {
    if (options.mode != Mode::None && options.mode != mode) {
        problem = "choose one mode: " + mode_option(options.mode) + " or " + mode_option(mode);
        return false;
    }
    options.mode = mode;
    return true;
}

// A whole number from `smallest` to `largest`.
bool parse_number(std::string_view option, std::string_view value, std::uint32_t smallest, std::uint32_t largest,
                  std::uint32_t& number, std::string& problem) {
    std::uint32_t parsed = 0;
    // from_chars into an unsigned type accepts no sign or leading space and reports a value past
    // 4294967295 as out of range. The end-pointer check refuses trailing text, so "12px" and an
    // empty value both fail. The range is inclusive: for --scale, 1 and 100 pass, 0 and 101 do
    // not.
    const auto result = std::from_chars(value.data(), value.data() + value.size(), parsed);
    if (result.ec != std::errc{} || result.ptr != value.data() + value.size() || parsed < smallest ||
        parsed > largest) {
        problem = std::string(option) + " takes a whole number from " + std::to_string(smallest) + " to " +
                  std::to_string(largest) + ", not '" + std::string(value) + "'";
        return false;
    }
    number = parsed;
    return true;
}

// Six hexadecimal digits, RRGGBB.
bool parse_colour(std::string_view value, std::uint32_t& colour, std::string& problem) {
    std::uint32_t parsed = 0;
    const auto result = std::from_chars(value.data(), value.data() + value.size(), parsed, 16);
    // The length is checked apart from the parse because "ff00" would parse to the same 0x00FF00
    // as "00ff00". With exactly six digits required, "fff" and "0x00ff00" are refused; a to f pass
    // in either case.
    if (value.size() != 6 || result.ec != std::errc{} || result.ptr != value.data() + value.size()) {
        problem = "--background takes a colour as six hexadecimal digits, RRGGBB, not '" + std::string(value) + "'";
        return false;
    }
    colour = parsed;
    return true;
}

// What the options given so far say; --help and --version are kept apart, for
// they answer whatever else is asked.
struct Parsing {
    Options& options;
    // These two are set by their own rows rather than by the mode, so --help next to --font is no
    // "choose one mode" error.
    bool help = false;
    bool version = false;
};

// Sets what the option `option` (its long name) says, from its value (empty
// for an option that takes none). False, with a one-line `problem`, for a
// value it does not take.
using Setter = bool (*)(Parsing& parsing, std::string_view option, std::string_view value, std::string& problem);

template <Mode mode>
bool choose_mode(Parsing& parsing, std::string_view, std::string_view, std::string& problem) {
    return set_mode(parsing.options, mode, problem);
}

template <bool Options::*field>
bool set_flag(Parsing& parsing, std::string_view, std::string_view, std::string&) {
    parsing.options.*field = true;
    return true;
}

template <std::optional<std::string> Options::*field>
bool set_text(Parsing& parsing, std::string_view, std::string_view value, std::string&) {
    parsing.options.*field = std::string(value);
    return true;
}

template <std::uint32_t Options::*field, std::uint32_t smallest, std::uint32_t largest>
bool set_number(Parsing& parsing, std::string_view option, std::string_view value, std::string& problem) {
    return parse_number("--" + std::string(option), value, smallest, largest, parsing.options.*field, problem);
}

// Unlike set_number, this stores into the optional size field, which records that --size was
// given; the range is 1 to 2000.
bool set_size(Parsing& parsing, std::string_view option, std::string_view value, std::string& problem) {
    std::uint32_t size = 0;
    const bool ok = parse_number("--" + std::string(option), value, 1, 2000, size, problem);
    parsing.options.size = size;
    return ok;
}

bool set_background(Parsing& parsing, std::string_view, std::string_view value, std::string& problem) {
    return parse_colour(value, parsing.options.background, problem);
}

bool set_geometry(Parsing& parsing, std::string_view option, std::string_view value, std::string& problem) {
    return parse_geometry_value(option, value, parsing.options.geometry, problem);
}

// Every option of the second command line: its long name, whether it takes a
// value, the modes it applies to, and what it sets.
struct OptionRow {
    std::string_view name;
    bool takes_value;
    unsigned modes;  // any_mode: every mode
    Setter apply;
};

// The array's declared size must equal the row count, here 20. find_option matches names exactly,
// so no abbreviation is accepted. The mode rows, --output, --help and --version apply to any mode;
// every other row applies only to the modes its bits name.
constexpr std::array<OptionRow, 20> option_rows = {{
    {"help", false, any_mode,
     [](Parsing& parsing, std::string_view, std::string_view, std::string&) {
         parsing.help = true;
         return true;
     }},
    {"version", false, any_mode,
     [](Parsing& parsing, std::string_view, std::string_view, std::string&) {
         parsing.version = true;
         return true;
     }},
    {"preview", false, any_mode, choose_mode<Mode::Preview>},
    {"font", false, any_mode, choose_mode<Mode::Font>},
    {"image", false, any_mode, choose_mode<Mode::Image>},
    {"output", true, any_mode, set_text<&Options::output>},
    {"name", true, bit(Mode::Font) | bit(Mode::Image), set_text<&Options::name>},
    {"scale", true, bit(Mode::Preview), set_number<&Options::scale, 1, 100>},
    {"text", true, bit(Mode::Preview), set_text<&Options::text>},
    {"show", false, bit(Mode::Preview), set_flag<&Options::show>},
    {"size", true, bit(Mode::Font), set_size},
    {"face", true, bit(Mode::Font), set_number<&Options::face, 0, 65535>},
    {"bff", false, bit(Mode::Font), set_flag<&Options::bff>},
    {"background", true, bit(Mode::Image), set_background},
    {"dither", false, bit(Mode::Image), set_flag<&Options::dither>},
    {"rotate", true, bit(Mode::Image), set_geometry},
    {"flip", true, bit(Mode::Image), set_geometry},
    {"resize", true, bit(Mode::Image), set_geometry},
    {"fit", true, bit(Mode::Image), set_geometry},
    {"filter", true, bit(Mode::Image), set_geometry},
}};

const OptionRow* find_option(std::string_view name) {
    for (const OptionRow& row : option_rows) {
        if (row.name == name) return &row;
    }
    return nullptr;
}

// Why the options given, read whole, are no command: no mode, an option of
// another mode, a geometry option without --resize, no input, --output or
// --name with several, or --show with --output. Empty when they are one.
std::string usage_problem(const Options& options, std::span<const OptionRow* const> given) {
    // The checks run in this order, and only the first problem found is returned: a command with
    // no mode and no input is told only about the mode.
    if (options.mode == Mode::None) {
        return "no mode: give --font, --image or --preview (or --help)";
    }
    for (const OptionRow* row : given) {
        // Rows are checked in the order they were given, so the first misplaced option is the one
        // named, as in "--dither applies to --image only".
        if (row->modes != any_mode && (row->modes & bit(options.mode)) == 0) {
            return "--" + std::string(row->name) + " applies to " + mode_options(row->modes) + " only";
        }
    }
    const auto was_given = [&given](std::string_view name) {
        for (const OptionRow* row : given) {
            if (row->name == name) return true;
        }
        return false;
    };
    if (std::string problem = geometry_usage_problem(options.geometry, was_given("fit"), was_given("filter"));
        !problem.empty()) {
        return problem;
    }
    if (options.inputs.empty()) {
        return mode_option(options.mode) + " needs at least one file";
    }
    // --output and --name each name one thing, so with two inputs either is refused with the
    // count, as in "--name names one table, but 2 files are given".
    for (const auto& [given_option, what] : {std::pair{options.output.has_value(), "--output names one file"},
                                             std::pair{options.name.has_value(), "--name names one table"}}) {
        if (given_option && options.inputs.size() > 1) {
            return std::string(what) + ", but " + std::to_string(options.inputs.size()) + " files are given";
        }
    }
    if (options.show && options.output) {
        return "--show prints the preview instead of writing it: leave out --output";
    }
    return {};
}

}  // namespace

bool parse_options(std::span<const std::string> arguments, Options& options, std::string& problem) {
    // Options are reset first, so nothing the caller held carries over, even when parsing fails
    // part way.
    options = Options{};
    Parsing parsing{options};
    std::vector<const OptionRow*> given;  // checked against the mode once it is known
    bool options_ended = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // Every argument after "--", a lone "-", and any argument not starting with a dash is an
        // input, kept in the order given.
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
            // For "--scale=3", equals is 7, so the name is the 5 characters from index 2, "scale",
            // and the value is "3". Only the first "=" splits, so a value may itself contain "=".
            // Without "=", the rest of the argument is the name.
            name = std::string_view(argument).substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
            if (equals != std::string::npos) value = argument.substr(equals + 1);
        } else if (argument.starts_with("-o")) {
            name = "output";
            if (argument.size() > 2) value = argument.substr(2);
        } else {
            problem = "unknown option '" + argument + "'";
            return false;
        }
        const OptionRow* const row = find_option(name);
        if (row == nullptr) {
            problem = "unknown option '" + argument + "'";
            return false;
        }
        const std::string shown = "--" + std::string(row->name);
        if (row->takes_value && !value) {
            if (i + 1 == arguments.size()) {
                problem = "option " + shown + " needs a value";
                return false;
            }
            // The next argument is taken as the value whatever it looks like, so "--output --font"
            // sets the output to "--font".
            value = arguments[++i];
        } else if (!row->takes_value && value) {
            problem = "option " + shown + " takes no value";
            return false;
        }
        given.push_back(row);
        // An absent value reaches the setter as an empty string. The first setter to fail ends the
        // parse with its problem.
        if (!row->apply(parsing, row->name, value.value_or(""), problem)) return false;
    }

    // --help, and then --version, answer whatever else is asked.
    if (parsing.help || parsing.version) {
        // --help wins over --version when both are given. Neither goes through usage_problem, so
        // they succeed without a mode or an input, though an unknown option or a bad value has
        // already failed in the loop.
        options.mode = parsing.help ? Mode::Help : Mode::Version;
        return true;
    }
    problem = usage_problem(options, given);
    return problem.empty();
}
