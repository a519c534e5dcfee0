// The command line of a tool that takes one path.
#pragma once

namespace tools {

// The one argument, or null with `status` set: an option is no path, so a
// file named "--help" is never made. "-h" and "--help" print `usage` and
// give 0; anything else prints it on the error stream and gives 2.
const char *OnlyPathArgument(int argc, char **argv, const char *usage, int &status);

}  // namespace tools
