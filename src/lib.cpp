#include "src/lib.h"

#include <cstdio>
#include <cstring>

namespace app_lib {
int run(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--version") == 0) {
      std::puts("1.4.2");
      return 0;
    }
  }
  std::fputs("quillmere: the window is not built yet\n", stderr);
  return 0;
}
}  // namespace app_lib
