/*
 * Derives the names the second command line writes under: an output path beside its input with the
 * extension swapped, a constant's name from --name or the output's stem, and the reason an output
 * cannot be written. The character tests below accept ASCII only, so a letter outside A to Z never
 * makes a valid name.
 */
#include "jobs/output_naming.h"

#include <algorithm>
#include <cctype>

#include "io/file_io.h"
#include "io/output_file.h"

namespace {

bool is_letter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool is_name_character(char c) {
    return is_letter(c) || (c >= '0' && c <= '9') || c == '_';
}

// The last path element without its extension.
std::string_view stem(std::string_view path) {
    const std::size_t separator = path.find_last_of("/\\");
    if (separator != std::string_view::npos) path.remove_prefix(separator + 1);
    const std::size_t dot = path.find_last_of('.');
    return dot == std::string_view::npos ? path : path.substr(0, dot);
}

// Only the text side is lowered before comparing, so the endings passed in must be lower case; a
// name ending ".PCF.GZ" then matches ".pcf.gz".
bool ends_with_ignoring_case(std::string_view text, std::string_view ending) {
    return text.size() >= ending.size() &&
           std::equal(ending.begin(), ending.end(), text.end() - static_cast<std::ptrdiff_t>(ending.size()),
                      [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); });
}

}  // namespace

std::string output_beside(std::string_view input, std::string_view extension) {
    const std::size_t separator = input.find_last_of("/\\");
    const std::string_view element = separator == std::string_view::npos ? input : input.substr(separator + 1);
    // A gzipped bitmap font's name ends in two extensions, both of which go.
    for (const std::string_view gzipped : {".pcf.gz", ".bdf.gz"}) {
        // The element must be longer than the ending, so a file named just ".pcf.gz" falls through
        // to the plain case.
        if (element.size() > gzipped.size() && ends_with_ignoring_case(element, gzipped)) {
            return std::string(input.substr(0, input.size() - gzipped.size())) + std::string(extension);
        }
    }
    const std::size_t dot = input.find_last_of('.');
    // A dot before the last separator is no extension: "v1.2/logo" gives "v1.2/logo.bas".
    const bool has_extension =
        dot != std::string_view::npos && (separator == std::string_view::npos || dot > separator);
    return std::string(has_extension ? input.substr(0, dot) : input) + std::string(extension);
}

bool constant_name(std::string_view output, const std::optional<std::string>& name, std::string& constant,
                   std::string& problem) {
    if (name) {
        const bool valid =
            !name->empty() && is_letter(name->front()) && std::all_of(name->begin(), name->end(), is_name_character);
        if (!valid) {
            problem = "--name '" + *name + "' is not a constant's name: letters, digits and _, beginning with a letter";
            return false;
        }
        constant = *name;
        return true;
    }
    // For the output "out/my-logo.bas", the stem is "my-logo" and the constant "my_logo". For
    // "out/2x.bas", the stem "2x" is refused for its leading digit.
    constant.assign(stem(output));
    for (char& c : constant) {
        if (!is_name_character(c)) c = '_';
    }
    if (constant.empty() || !is_letter(constant.front())) {
        problem = "the table's constant would be named '" + constant +
                  "', which does not begin with a letter; give a name with --name";
        return false;
    }
    return true;
}

// A device counts as writable here, so an output naming a device is not refused.
std::string output_refusal(const std::string& output, const std::string& input, std::string_view the_input_itself) {
    switch (check_output(path_from_name(output), path_from_name(input))) {
        case OutputCheck::Writable:
        case OutputCheck::Device:
            break;
        case OutputCheck::Folder:
            return "cannot write " + output + ": it is a folder; name a file with --output";
        case OutputCheck::NotWritable:
            return "cannot write " + output + ": permission denied";
        case OutputCheck::TheInput:
            return std::string(the_input_itself);
    }
    return {};
}
