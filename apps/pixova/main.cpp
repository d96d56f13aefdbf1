#include <cstdio>
#include <string_view>

#include "pixova/Common/Library.h"

// The command-line front of the imaging library; its commands arrive with the codecs.
int main(int argc, char** argv) {
  Pixova::LibraryScope library;
  if (argc < 2 || std::string_view(argv[1]) == "--help") {
    std::fprintf(argc < 2 ? stderr : stdout, "usage: pixova COMMAND [ARGS...]\n");
    return argc < 2 ? 2 : 0;
  }
  std::fprintf(stderr, "pixova: unknown command '%s'\n", argv[1]);
  return 2;
}
