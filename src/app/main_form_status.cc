// The main window's status bar, node-path bar and menu states.
//
// Contents, by caller:
//   the view's events     ViewOnLoadProgress, ViewOnScanProgress, ViewOnExportProgress,
//                         ViewOnMoreInfo
//   the tree and focus    ViewerOnFocusChanged, ActiveControlChanged
//
// The status bar (document_status_bar.h) makes its texts from the numbers given here, and the
// menu states are menu_state.h's; this file gathers the facts and copies the results into the
// bars and the menu. The load and scan handlers let the event loop run once, so the window
// repaints and stays usable while a load reads and scans on the main thread.
#include "app/main_form.h"
#include "app/rules/menu_state.h"
#include "core/json_provider.h"
#include "core/node_paths.h"
#include "core/node_store.h"
#include "core/provider.h"
#include "core/view.h"
#include "tree/viewer.h"

namespace app {

// --- The view's events -------------------------------------------------------------------------

void TMainForm::ViewOnLoadProgress(int64_t ASize, int64_t ARead) {
  // 1. - 3. The caption follows the load from its first report on.
  if (status_bar_.ShowLoadProgress(ASize, ARead)) UpdateCaption();
  ProcessMessagesOnce();
}

void TMainForm::ViewOnScanProgress(core::TVView*, double APercent) {
  if (APercent == 1) {
    const core::TVProvider* provider = Provider();
    status_bar_.ShowLoadTime(provider ? provider->LoadTime + provider->ScanTime : 0);
  } else {
    status_bar_.ShowScanProgress(APercent);
  }
  ProcessMessagesOnce();
}

void TMainForm::ViewOnExportProgress() {
  const core::TVProvider* provider = Provider();
  status_bar_.ShowExportTime(provider ? provider->ExportTime : 0);
  ProcessMessagesOnce();
}

void TMainForm::ViewOnMoreInfo() {
  const core::TVJSONProvider* json = JsonProvider();
  if (!json || json->Format() != core::TVFormat::vfJSON) return;
  const core::TVJSONInfoCounters& c = json->Counters();
  status_bar_.ShowStatistics(json->DataLength(), c.KeyCount, c.DocumentCount);
}

// --- Focus and menu states ---------------------------------------------------------------------

void TMainForm::ViewerOnFocusChanged(core::Node* Node) {
  const core::TVProvider* provider = Provider();
  const tree::TVViewer* tree = Tree();
  MenuStateFacts facts;
  facts.HasNode = Node != nullptr && !Node->IsRoot();
  if (!facts.HasNode) {
    // 1. Find Next and Find Previous are the find bar's. The root stands for a document shown
    // with no node in focus (an empty object or array has none to focus).
    path_bar_.Clear();
    facts.HasDocument = Node != nullptr && provider;
    facts.DocumentLength = provider ? provider->DataLength() : 0;
    facts.RefreshKind = RefreshKind;
    for (const auto& [id, on] : MenuStateFor(facts).Items()) Item(id)->SetEnabled(on);
    return;
  }
  if (!provider || provider->Format() != core::TVFormat::vfJSON) return;
  base::DocumentBufferPtr data = provider->Data();
  // 2.1
  path_bar_.SetPath(data ? core::GetPath(Node, *data) : std::string());
  // 2.2 - 4.
  const core::TVNodeData& d = Node->Data();
  facts.HasName = d.HasName != 0;
  facts.Kind = data ? NodeValueKindOf(d.Value(*data)) : NodeValueKind::kNone;
  facts.ValueLength = d.ValueLen;
  facts.DocumentLength = provider->DataLength();
  facts.BelowTopLevel = Node->Parent() && !Node->Parent()->IsRoot();
  facts.TreeIsActiveControl = tree && gtk_window_get_focus(Window()) == tree->Area();
  facts.RefreshKind = RefreshKind;
  for (const auto& [id, on] : MenuStateFor(facts).Items()) Item(id)->SetEnabled(on);
}

void TMainForm::ActiveControlChanged() {
  // 1.
  if (!View || (Provider() && View->Stopped())) return;
  GtkWidget* active = gtk_window_get_focus(Window());
  if (!active) return;
  // 2. Only ever disables: the next focus change in the tree enables them again.
  const tree::TVViewer* tree = Tree();
  if (tree && active == tree->Area()) return;
  for (CommandId id : kCopySelectionItems) Item(id)->SetEnabled(false);
}

}  // namespace app
