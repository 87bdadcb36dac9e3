// The main window's status bar, node-path bar and menu states.
//
// Contents, by caller:
//   the view's events     ViewOnLoadProgress, ViewOnScanProgress, ViewOnExportProgress,
//                         ViewOnMoreInfo
//   the tree and focus    ViewerOnFocusChanged, ActiveControlChanged
//   every menu state      ApplyMenuState
//
// The status bar (document_status_bar.h) makes its texts from the numbers given here, and the
// menu states are menu_state.h's; this file gathers the facts the tree reports and applies the
// states of every command. The load and scan handlers let the event loop run once, so the window
// repaints and stays usable while a load reads and scans on the main thread.
#include "app/main_form.h"
#include "app/rules/menu_state.h"
#include "core/json_provider.h"
#include "core/node_paths.h"
#include "core/node_store.h"
#include "core/provider.h"
#include "core/view.h"
#include "tree/viewer.h"
#include "widgets/file_drop.h"

namespace app {

// --- The view's events -------------------------------------------------------------------------

void TMainForm::ViewOnLoadProgress(int64_t ASize, int64_t ARead) {
  // The caption follows the load from its first report on.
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
  const core::JSONInfoCounters& c = json->Counters();
  status_bar_.ShowStatistics(json->DataLength(), c.KeyCount, c.DocumentCount);
}

// --- Focus and menu states ---------------------------------------------------------------------

void TMainForm::ViewerOnFocusChanged(core::Node* Node) {
  const core::TVProvider* provider = Provider();
  const tree::TVViewer* tree = Tree();
  FocusFacts focus;
  focus.HasNode = Node != nullptr && !Node->IsRoot();
  if (!focus.HasNode) {
    // Find Next and Find Previous are the find bar's. The root stands for a document shown with
    // no node in focus (an empty object or array has none to focus).
    path_bar_.Clear();
    focus.HasDocument = Node != nullptr && provider;
    focus.DocumentLength = provider ? provider->DataLength() : 0;
  } else {
    if (!provider || provider->Format() != core::TVFormat::vfJSON) return;
    base::DocumentBufferPtr data = provider->Data();
    path_bar_.SetPath(data ? core::GetPath(Node, *data) : std::string());
    // The node's value kind, sizes and place, and whether the tree has the keyboard focus.
    const core::TVNodeData& d = Node->Data();
    focus.HasName = d.HasName != 0;
    focus.Kind = data ? core::ValueKindOf(d.Value(*data)) : core::CellValueKind::kOther;
    focus.ValueLength = d.ValueLen;
    focus.DocumentLength = provider->DataLength();
    focus.BelowTopLevel = Node->Parent() && !Node->Parent()->IsRoot();
    focus.TreeIsActiveControl = tree && gtk_window_get_focus(Window()) == tree->Area();
  }
  // The tree's report replaces the last one and what happened since.
  menu_facts_.Focus = focus;
  menu_facts_.SelectionPending = false;
  menu_facts_.RefreshKindChanged = false;
  ApplyMenuState();
}

void TMainForm::ActiveControlChanged() {
  // Nothing while the window closes, or without a control that has the focus.
  if (!View_ || (Provider() && View_->Stopped())) return;
  GtkWidget* active = gtk_window_get_focus(Window());
  if (!active) return;
  // The focus left the tree: the Copy Selection items go off until the tree reports a node
  // again (coming back to the same node does not bring them back).
  const tree::TVViewer* tree = Tree();
  if (tree && active == tree->Area()) return;
  if (!menu_facts_.Focus.TreeIsActiveControl) return;
  menu_facts_.Focus.TreeIsActiveControl = false;
  ApplyMenuState();
}

void TMainForm::ApplyMenuState() {
  const MenuState state = MenuStateFor(menu_facts_);
  for (size_t i = 0; i < kCommandCount; ++i)
    items_[i]->SetEnabled(state.Enabled(static_cast<CommandId>(i)));
  // A drop starts a load: drops follow the load commands.
  if (drop_target_) drop_target_->SetAccepting(!menu_facts_.MenusHeld);
}

}  // namespace app
