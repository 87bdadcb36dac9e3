// The viewer program.
#include <cstdio>
#include <exception>

#include "app/viewer_program.h"

// Any exception that escapes the program is printed to stderr, and the process exits with status
// 1.
int main(int argc, char** argv) {
  try {
    return app::RunViewerProgram(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "viewer: %s\n", e.what());
  } catch (...) {
    std::fprintf(stderr, "viewer: unknown error\n");
  }
  return 1;
}
