// The command line of a tool that takes one path (see commandline.h).
#include "tools/lib/commandline.h"

#include <cstdio>
#include <cstring>

namespace tools {

const char *OnlyPathArgument(int argc, char **argv, const char *usage, int &status) {
  if (argc == 2 && argv[1][0] != '-') return argv[1];
  const bool help = argc == 2 && (std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "--help") == 0);
  std::fprintf(help ? stdout : stderr, "%s\n", usage);
  status = help ? 0 : 2;
  return nullptr;
}

}  // namespace tools
