// The viewer program: the shell with the online services installed.
#include <cstdio>
#include <exception>
#include <memory>

#include "app/online_services.h"
#include "app/viewer_program.h"
#include "base/http_client.h"
#include "online/viewer_online_services.h"

int main(int argc, char** argv) {
  try {
    // Before any thread starts: libcurl's global set-up is not safe to race.
    base::InitHttp();
    app::SetOnlineServices(std::make_unique<online::ViewerOnlineServices>());
    return app::RunViewerProgram(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "viewer: %s\n", e.what());
  } catch (...) {
    std::fprintf(stderr, "viewer: unknown error\n");
  }
  return 1;
}
