/*
 * Cuts the extension off the last path element only. "fonts/big.bff" gives "fonts/big", while
 * "dir.v2/font" stays whole.
 */
#include "font/base_name.h"

std::string font_base_name(std::string_view name) {
    const std::size_t dot = name.find_last_of('.');
    const std::size_t separator = name.find_last_of("/\\");
    if (dot == std::string_view::npos || (separator != std::string_view::npos && dot < separator)) {
        return std::string(name);
    }
    return std::string(name.substr(0, dot));
}
