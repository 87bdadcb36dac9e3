#include "app/command_line.h"

#include "app/main_form.h"
#include "app/viewer_process.h"
#include "app/viewer_program.h"
#include "app/window_list.h"
#include "widgets/application.h"

namespace app {

void OpenCommandLine(const std::vector<std::string>& params) {
  const std::vector<std::string> documents = CommandLineDocuments(params);
  if (documents.empty()) return;
  if (TMainForm* window = FirstMainForm()) window->OpenFiles(documents);
}

void ReceiveParams(const std::vector<std::string>& params) {
  const std::vector<std::string> documents = CommandLineDocuments(params);
  if (documents.empty()) return;
  if (TMainForm* newest = LastMainForm())
    newest->SavePlacement();
  else
    Settings().Save();
  TMainForm* window = CreateMainWindow();
  // A terminate while the new window was being built ends here: no window is shown any more.
  if (widgets::Application* app = widgets::Application::Current(); app && app->Terminated())
    return;
  PlaceNewWindow(*window);
  window->OpenFiles(documents);
}

}  // namespace app
