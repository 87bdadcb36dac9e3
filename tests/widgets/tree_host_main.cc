// Shows the test tree in a plain window: tree_host [TOP_LEVEL_COUNT]. Closing the window ends it.
#include <cstdlib>

#include "widgets/application.h"
#include "widgets/tree_host.h"

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  widgets::Application app;
  widgets_test::HostTree::Options options;
  if (argc > 1) options.top_level = static_cast<uint32_t>(std::strtoul(argv[1], nullptr, 10));
  widgets_test::TreeHostWindow host(options, 800, 600);
  host.form().OnClose = [&](widgets::CloseAction&) { app.Terminate(); };
  app.Run();
  return 0;
}
