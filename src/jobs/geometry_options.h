// The values of --rotate, --flip, --resize, --fit and --filter, as the
// command line and the page in the browser give them.
#pragma once

#include <string>
#include <string_view>

#include "picture/geometry.h"

// Reads the value of the geometry option `option` (its name without the
// dashes: "rotate", "flip", "resize", "fit" or "filter") into `geometry`.
// False, with a one-line `problem`, for a value it does not take.
bool parse_geometry_value(std::string_view option, std::string_view value, PictureGeometry& geometry,
                          std::string& problem);

// The options that say how to resize mean nothing without --resize: a
// usage problem when --fit is given without both sides, or --filter
// without --resize; else empty.
std::string geometry_usage_problem(const PictureGeometry& geometry, bool fit_given, bool filter_given);
