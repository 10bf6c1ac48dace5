// The second command line, chosen when the first argument begins with `--`:
//
//   basconst --help | --version
//   basconst --font FILE... [--size PX] [--face N] [--output FILE] [--name NAME] [--bff]
//   basconst --image FILE... [--output FILE] [--name NAME] [--background RRGGBB] [--dither]
//   basconst --preview TABLE... [--output FILE] [--scale N] [--text STRING] [--show]
//
// Diagnostics go to standard error as "basconst: FILE: what went wrong";
// a usage error prints one line that points to --help. Exit status: 0 when
// all is done, 1 when some input failed (the others are still done), 2 for a
// usage error.
#pragma once

#include <span>
#include <string>

// `arguments` as the program got them, its own name first.
int run_command_line(std::span<const std::string> arguments);

// What --help prints: both command lines.
extern const char* const usage_text;
