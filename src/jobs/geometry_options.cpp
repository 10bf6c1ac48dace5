/*
 * Parses the text of the geometry options into a PictureGeometry and checks how they combine.
 * parse_geometry_value picks the option by name and matches its value against a fixed word list or
 * the WxH form. A value it does not take leaves geometry unchanged and gives a one-line problem.
 * geometry_usage_problem is checked once all the options have been read.
 */
#include "jobs/geometry_options.h"

#include <array>
#include <charconv>
#include <cstdint>
#include <utility>

namespace {

// A side of --resize: 1 to 65535, or empty for a side not given.
bool parse_side(std::string_view text, std::uint32_t& side) {
    // An empty side is stored as 0, which geometry_usage_problem reads as a side not given.
    if (text.empty()) {
        side = 0;
        return true;
    }
    std::uint32_t parsed = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), parsed);
    // from_chars must use up the whole text: "12a" is refused, and so are "0" and "70000", which
    // fall outside 1 to 65535.
    if (result.ec != std::errc{} || result.ptr != text.data() + text.size() || parsed < 1 || parsed > 65535) {
        return false;
    }
    side = parsed;
    return true;
}

bool parse_resize(std::string_view value, PictureGeometry& geometry) {
    const std::size_t x = value.find('x');
    // The first 'x' splits the sides, and a lone "x" is refused: "160x" gives width 160 and height
    // 0, "x128" gives 0 and 128.
    if (x == std::string_view::npos || (x == 0 && value.size() == 1)) return false;
    return parse_side(value.substr(0, x), geometry.width) && parse_side(value.substr(x + 1), geometry.height);
}

// The value among `names`, as its index.
template <std::size_t count>
bool parse_word(std::string_view value, const std::array<std::string_view, count>& names, std::size_t& index) {
    for (std::size_t at = 0; at < count; ++at) {
        if (value == names[at]) {
            index = at;
            return true;
        }
    }
    return false;
}

// The index found is the value. A rotation at index i is 90*(i+1) degrees, and fits and filters
// are cast from their index, so those lists follow the order of the PictureFit and ResizeFilter
// enumerators.
constexpr std::array<std::string_view, 3> rotations = {"90", "180", "270"};
constexpr std::array<std::string_view, 2> flips = {"h", "v"};
constexpr std::array<std::string_view, 3> fits = {"contain", "cover", "stretch"};
constexpr std::array<std::string_view, 2> filters = {"catmull-rom", "nearest"};

}  // namespace

bool parse_geometry_value(std::string_view option, std::string_view value, PictureGeometry& geometry,
                          std::string& problem) {
    std::size_t index = 0;
    std::string takes;
    if (option == "resize") {
        // The size is read into a copy, so a height refused after its width was read leaves
        // geometry as it was.
        PictureGeometry parsed = geometry;
        if (parse_resize(value, parsed)) {
            geometry = parsed;
            return true;
        }
        takes = "a size WxH, Wx or xH (160x128, 160x, x128), each side from 1 to 65535";
    } else if (option == "rotate") {
        if (parse_word(value, rotations, index)) {
            geometry.rotate = static_cast<std::uint32_t>(90 * (index + 1));
            return true;
        }
        takes = "90, 180 or 270 (degrees clockwise)";
    } else if (option == "flip") {
        if (parse_word(value, flips, index)) {
            geometry.flip = index == 0 ? PictureFlip::Horizontal : PictureFlip::Vertical;
            return true;
        }
        takes = "h (left-right) or v (top-bottom)";
    } else if (option == "fit") {
        if (parse_word(value, fits, index)) {
            geometry.fit = static_cast<PictureFit>(index);
            return true;
        }
        takes = "contain, cover or stretch";
    } else if (option == "filter") {
        if (parse_word(value, filters, index)) {
            geometry.filter = static_cast<ResizeFilter>(index);
            return true;
        }
        takes = "catmull-rom or nearest";
    } else {
        problem = "unknown option '--" + std::string(option) + "'";
        return false;
    }
    // For example, --rotate 45 gives "--rotate takes 90, 180 or 270 (degrees clockwise), not
    // '45'".
    problem = "--" + std::string(option) + " takes " + takes + ", not '" + std::string(value) + "'";
    return false;
}

std::string geometry_usage_problem(const PictureGeometry& geometry, bool fit_given, bool filter_given) {
    // A box needs both sides, so --fit with --resize 160x is refused, and so is --fit with no
    // --resize.
    if (fit_given && (geometry.width == 0 || geometry.height == 0)) {
        return "--fit says how to fill a box: give --resize with both sides (WxH)";
    }
    // One side is enough for --filter.
    if (filter_given && geometry.width == 0 && geometry.height == 0) return "--filter applies with --resize only";
    return {};
}
