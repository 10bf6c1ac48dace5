// The classic command line: `-f NAME` (a BFF font to the font table) and
// `-b NAME` (a 24-bit BMP to the image table), exactly as the device's tool
// chain has always run it.
#pragma once

#include <span>
#include <string>

// Checks the arguments (element 0 is the program's name and is never looked
// at), runs the job that the option names, prints what classic_messages gives
// for the outcome and returns the exit status. Only the first two characters
// of the option count; arguments after NAME are ignored.
int run_classic_command_line(std::span<const std::string> arguments);
