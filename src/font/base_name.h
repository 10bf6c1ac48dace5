#pragma once

#include <string>
#include <string_view>

// The stem of a font's output file and the name of its constant: the name
// argument without the extension of its last path element. A `.` inside a
// directory part (`../small`, `dir.v2/font`) is not an extension.
std::string font_base_name(std::string_view name);
