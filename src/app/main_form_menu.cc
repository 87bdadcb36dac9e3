// The main window's menu bar, built from the command table (command_table.h); finding its items
// by id; running a command by id; and the commands of the File menu this module carries out.
#include "app/command_table.h"
#include "app/main_form.h"
#include "app/rules/copy_export_commands.h"
#include "app/viewer_process.h"
#include "app/window_list.h"
#include "widgets/application.h"

namespace app {

void TMainForm::BuildMainMenu() {
  // The item last added on each level: a deeper entry goes under it.
  widgets::MainMenuItem* parents[3] = {};
  for (const Command& e : CommandTable()) {
    widgets::MainMenuItem* item = nullptr;
    if (e.Level == 0) {
      item = MainMenu_.AddMenu(e.Name, e.Caption);
    } else if (e.Kind == CommandKind::kSeparator) {
      item = parents[e.Level - 1]->AddSeparator(e.Name);
    } else {
      item = parents[e.Level - 1]->AddItem(e.Name, e.Caption, e.ShortCut);
    }
    // Only an item with something to run gets a click handler.
    if (e.Handler || CopyExportRouteOf(e.Id)) {
      const CommandId id = e.Id;
      item->OnClick = [this, id] { RunCommand(id); };
    }
    item->SetVisible(!e.Hidden);
    parents[e.Level] = item;
    items_[static_cast<size_t>(e.Id)] = item;
  }
  // The first states: no document, no search.
  ApplyMenuState();
}

widgets::MainMenuItem* TMainForm::Item(CommandId id) const {
  return items_[static_cast<size_t>(id)];
}

void TMainForm::RunCommand(CommandId id) {
  if (CopyExportRouteOf(id)) {
    RunCopyExport(id);
  } else if (const auto handler = CommandOf(id).Handler) {
    (this->*handler)();
  }
}

// --- Commands ---------------------------------------------------------------------------------

void TMainForm::FileNewWindowMiClick() {
  SavePlacement();
  TMainForm* window = CreateMainWindow();
  // A terminate while the new window was being built ends here: no window is shown any more.
  if (widgets::Application* app = widgets::Application::Current(); app && app->Terminated())
    return;
  PlaceNewWindow(*window);
}

void TMainForm::FileCloseMiClick() { Close(); }

}  // namespace app
