#include "jobs/options.h"

#include <array>
#include <charconv>
#include <string_view>

#include "jobs/geometry_options.h"

namespace {

enum class Name {
    Help,
    Version,
    Preview,
    Font,
    Image,
    Output,
    Name,
    Scale,
    Text,
    Show,
    Size,
    Face,
    Bff,
    Background,
    Dither,
    Geometry,  // --rotate, --flip, --resize, --fit, --filter (cli/geometry_options.h)
};

// The modes an option applies to, as bits.
constexpr unsigned any_mode = 0;
constexpr unsigned bit(Mode mode) {
    return 1u << static_cast<unsigned>(mode);
}

// Every option of the second command line: its long name, whether it takes a
// value, and the modes it applies to.
struct OptionRow {
    std::string_view name;
    Name option;
    bool takes_value;
    unsigned modes;  // any_mode: every mode
};

constexpr std::array<OptionRow, 20> option_rows = {{
    {"help", Name::Help, false, any_mode},
    {"version", Name::Version, false, any_mode},
    {"preview", Name::Preview, false, any_mode},
    {"font", Name::Font, false, any_mode},
    {"image", Name::Image, false, any_mode},
    {"output", Name::Output, true, any_mode},
    {"name", Name::Name, true, bit(Mode::Font) | bit(Mode::Image)},
    {"scale", Name::Scale, true, bit(Mode::Preview)},
    {"text", Name::Text, true, bit(Mode::Preview)},
    {"show", Name::Show, false, bit(Mode::Preview)},
    {"size", Name::Size, true, bit(Mode::Font)},
    {"face", Name::Face, true, bit(Mode::Font)},
    {"bff", Name::Bff, false, bit(Mode::Font)},
    {"background", Name::Background, true, bit(Mode::Image)},
    {"dither", Name::Dither, false, bit(Mode::Image)},
    {"rotate", Name::Geometry, true, bit(Mode::Image)},
    {"flip", Name::Geometry, true, bit(Mode::Image)},
    {"resize", Name::Geometry, true, bit(Mode::Image)},
    {"fit", Name::Geometry, true, bit(Mode::Image)},
    {"filter", Name::Geometry, true, bit(Mode::Image)},
}};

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
    for (const Mode mode : {Mode::Preview, Mode::Font, Mode::Image}) {
        if ((modes & bit(mode)) == 0) continue;
        names += (names.empty() ? "" : " or ") + mode_option(mode);
    }
    return names;
}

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
    if (value.size() != 6 || result.ec != std::errc{} || result.ptr != value.data() + value.size()) {
        problem = "--background takes a colour as six hexadecimal digits, RRGGBB, not '" + std::string(value) + "'";
        return false;
    }
    colour = parsed;
    return true;
}

}  // namespace

bool parse_options(std::span<const std::string> arguments, Options& options, std::string& problem) {
    options = Options{};
    std::vector<const OptionRow*> given;  // checked against the mode once it is known
    bool options_ended = false;
    bool help = false;
    bool version = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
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
        const std::string shown = "--" + std::string(row->name);
        if (row->takes_value && !value) {
            if (i + 1 == arguments.size()) {
                problem = "option " + shown + " needs a value";
                return false;
            }
            value = arguments[++i];
        } else if (!row->takes_value && value) {
            problem = "option " + shown + " takes no value";
            return false;
        }
        given.push_back(row);
        bool ok = true;
        switch (row->option) {
            case Name::Help:
                help = true;
                break;
            case Name::Version:
                version = true;
                break;
            case Name::Preview:
                ok = set_mode(options, Mode::Preview, problem);
                break;
            case Name::Font:
                ok = set_mode(options, Mode::Font, problem);
                break;
            case Name::Image:
                ok = set_mode(options, Mode::Image, problem);
                break;
            case Name::Output:
                options.output = *value;
                break;
            case Name::Name:
                options.name = *value;
                break;
            case Name::Scale:
                ok = parse_number(shown, *value, 1, 100, options.scale, problem);
                break;
            case Name::Text:
                options.text = *value;
                break;
            case Name::Show:
                options.show = true;
                break;
            case Name::Size: {
                std::uint32_t size = 0;
                ok = parse_number(shown, *value, 1, 2000, size, problem);
                options.size = size;
                break;
            }
            case Name::Face:
                ok = parse_number(shown, *value, 0, 65535, options.face, problem);
                break;
            case Name::Bff:
                options.bff = true;
                break;
            case Name::Background:
                ok = parse_colour(*value, options.background, problem);
                break;
            case Name::Dither:
                options.dither = true;
                break;
            case Name::Geometry:
                ok = parse_geometry_value(row->name, *value, options.geometry, problem);
                break;
        }
        if (!ok) return false;
    }

    // --help, and then --version, answer whatever else is asked.
    if (help || version) {
        options.mode = help ? Mode::Help : Mode::Version;
        return true;
    }
    if (options.mode == Mode::None) {
        problem = "no mode: give --font, --image or --preview (or --help)";
        return false;
    }
    for (const OptionRow* row : given) {
        if (row->modes != any_mode && (row->modes & bit(options.mode)) == 0) {
            problem = "--" + std::string(row->name) + " applies to " + mode_options(row->modes) + " only";
            return false;
        }
    }
    const auto was_given = [&given](std::string_view name) {
        for (const OptionRow* row : given) {
            if (row->name == name) return true;
        }
        return false;
    };
    problem = geometry_usage_problem(options.geometry, was_given("fit"), was_given("filter"));
    if (!problem.empty()) return false;
    if (options.inputs.empty()) {
        problem = mode_option(options.mode) + " needs at least one file";
        return false;
    }
    for (const auto& [given_option, what] : {std::pair{options.output.has_value(), "--output names one file"},
                                             std::pair{options.name.has_value(), "--name names one table"}}) {
        if (given_option && options.inputs.size() > 1) {
            problem = std::string(what) + ", but " + std::to_string(options.inputs.size()) + " files are given";
            return false;
        }
    }
    if (options.show && options.output) {
        problem = "--show prints the preview instead of writing it: leave out --output";
        return false;
    }
    return true;
}
