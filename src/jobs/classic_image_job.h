// The -b job: a 24-bit BMP to the image table.
#pragma once

#include <string>
#include <string_view>

#include "jobs/job_result.h"

// The picture read for the name argument NAME: NAME.bmp.
std::string image_input_path(std::string_view name);
// The table written for NAME: NAME.bas (NAME is used whole, never cut at a `.`).
std::string image_table_path(std::string_view name);

// Converts NAME.bmp into NAME.bas, with the constant named NAME$.
JobResult convert_bmp_to_bas(std::string_view name);
