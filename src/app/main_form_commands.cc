// The main window's menu commands other than opening documents and the find bar's own controls:
// copy and export in every form, the find commands, copying the selection's name and path, the
// View toggles and level commands, Refresh Data, Preferences, the Help links and About; and the
// wiring of the window's document handlers.
//
// Contents, by caller:
//   FormCreate            ConnectDocumentHandlers
//   File and Edit menus   the copy and export handlers (RunCopyExport), EditFindMiClick,
//                         EditFindNextMiClick, EditFindPrevMiClick, EditCopySelectionNameMiClick,
//                         CopySelectionPathMIClick, EditPreferenceMiClick
//   View menu             ViewShowHideStatusBarMiClick, ViewShowHideNodePathMiClick,
//                         ViewRefreshDataMiClick, ViewExpandAllMiClick, ViewExpandNextLevelMiClick,
//                         ViewCollapseAllMiClick, ViewCollapseCurrentLevelMiClick
//   Help menu             HelpReleaseNotesMiClick, HelpContactSupportMiClick, HelpTwitterMiClick,
//                         HelpLegalMiClick, HelpAboutMiClick
//
// The expand and collapse commands hold the window busy while they run: their scans let the
// event loop run, and no load may replace the tree they are walking.
#include "app/about_form.h"
#include "app/main_form.h"
#include "app/online_services.h"
#include "app/rules/copy_export_commands.h"
#include "app/rules/help_links.h"
#include "app/scoped_flag.h"
#include "app/setting_form.h"
#include "app/viewer_process.h"
#include "app/window_list.h"
#include "core/node_store.h"
#include "core/provider.h"
#include "core/view.h"
#include "tree/viewer.h"
#include "widgets/clipboard.h"
#include "widgets/file_drop.h"
#include "widgets/screen_cursor.h"

namespace app {
namespace {

// Holds the window busy (no load starts) and shows the hourglass for a scope; puts both back
// afterwards, also when an exception passes.
class TreeCommandScope {
 public:
  TreeCommandScope(bool& busy, tree::TVViewer* tree, bool managed_cursor)
      : busy_(busy), tree_(tree), managed_(managed_cursor) {
    if (managed_ && tree_) tree_->ManagedCursor = true;
    widgets::SetScreenCursor(widgets::TCursor::crHourGlass);
    ProcessMessagesOnce();
  }
  // The busy flag is put back last, by its member's own destructor.
  ~TreeCommandScope() {
    widgets::SetScreenCursor(widgets::TCursor::crDefault);
    ProcessMessagesOnce();
    if (managed_ && tree_) tree_->ManagedCursor = false;
  }
  TreeCommandScope(const TreeCommandScope&) = delete;
  TreeCommandScope& operator=(const TreeCommandScope&) = delete;

 private:
  ScopedFlag busy_;
  tree::TVViewer* tree_;
  bool managed_;
};

}  // namespace

// --- Wiring ------------------------------------------------------------------------------------

void TMainForm::ConnectDocumentHandlers() {
  // The folder monitor and the view.
  DirectoryMonitor->OnDirectoryChange = [this](watch::TDirectoryMonitor&,
                                               const watch::TDirectoryItemInfo& info) {
    DirectoryMonitorOnDirectoryChange(info);
  };
  View->OnUpdateFind = [this](core::TVView* sender, bool fake) { ViewOnUpdateFind(sender, fake); };
  View->OnLoadProgress = [this](int64_t size, int64_t read) { ViewOnLoadProgress(size, read); };
  View->OnScanProgress = [this](core::TVView* sender, double percent) {
    ViewOnScanProgress(sender, percent);
  };
  View->OnExportProgress = [this](void*) { ViewOnExportProgress(); };
  View->OnMoreInfo = [this](void*) { ViewOnMoreInfo(); };

  // The find bar.
  CaseSensitivity_tb.OnChange = [this] { Find(); };
  Regex_tb.OnChange = [this] { Regex_tbChange(); };
  Find_edt.OnChange = [this] { Find_edtChange(); };
  Find_edt.OnEnter = [this] { Find_edtEnter(); };
  Find_edt.OnExit = [this] { Find_edtExit(); };
  NextFind_btn.OnClick = [this] { NextFind_btnClick(); };
  PrevFind_btn.OnClick = [this] { PrevFind_btnClick(); };
  FindResult_lbl.OnClick = [this] { FindResult_lblClick(); };
  FindResult_se.OnChange = [this] { FindResult_seChange(); };
  FindResult_se.OnEditingDone = [this] { FindResult_seEditingDone(); };

  // The status bar's hint, the welcome page's link and the keyboard focus.
  Main_sb.OnMouseMove = [this](int x, int y) { Main_sbMouseMove(x, y); };
  Main2Label.OnClick = [this] { Main2LabelClick(); };
  ConnectGuarded<void(GtkWindow*, GtkWidget*)>(
      Window(), "set-focus", [this](GtkWindow*, GtkWidget*) { ActiveControlChanged(); }, true);

  // Dropped files open from the main loop, outside the drop's own signal.
  drop_target_ = std::make_unique<widgets::FileDropTarget>(GTK_WIDGET(Window()));
  drop_target_->OnDropFiles = [this](const std::vector<std::string>& names) {
    Later([this, names] { FormDropFiles(names); });
  };
}

// --- Copy and export ---------------------------------------------------------------------------

void TMainForm::RunCopyExport(std::string_view item) {
  const TCopyExportCommand* command = FindCopyExportCommand(item);
  core::TVProvider* provider = Provider();
  widgets::VirtualTree* tree = ViewerWidget();
  if (!command || !provider || !tree || loading_) return;
  core::Node* node = command->Target == TCopyExportTarget::cetRoot ? tree->Store().Root()
                                                                   : tree->FocusedNode();
  if (!node) return;
  Guard guard(*this);
  // The JSON rows pass the provider's own format; XML and CSV name theirs.
  const core::TVFormat format =
      command->Format == core::TVFormat::vfJSON ? provider->Format() : command->Format;
  if (command->Action == TCopyExportAction::ceaCopy) {
    provider->CopyToClipboard(node, format, command->TextFormat);
  } else {
    provider->ExportToFile(node, format, command->TextFormat);
  }
}

void TMainForm::FileExportDataAsJsonMiClick() { RunCopyExport("FileExportDataAsJsonMi"); }
void TMainForm::FileExportDataAsMinifiedMiClick() { RunCopyExport("FileExportDataAsMinifiedMi"); }
void TMainForm::FileExportDataAsFormattedMiClick() {
  RunCopyExport("FileExportDataAsFormattedMi");
}
void TMainForm::FileExportDataAsMinifiedXmlMiClick() {
  RunCopyExport("FileExportDataAsMinifiedXmlMi");
}
void TMainForm::FileExportDataAsFormattedXmlMiClick() {
  RunCopyExport("FileExportDataAsFormattedXmlMi");
}
void TMainForm::FileExportDataAsCsvMiClick() { RunCopyExport("FileExportDataAsCsvMi"); }
void TMainForm::FileExportSelectionAsJsonMiClick() {
  RunCopyExport("FileExportSelectionAsJsonMi");
}
void TMainForm::FileExportSelectionAsMinifiedMiClick() {
  RunCopyExport("FileExportSelectionAsMinifiedMi");
}
void TMainForm::FileExportSelectionAsFormattedMiClick() {
  RunCopyExport("FileExportSelectionAsFormattedMi");
}
void TMainForm::FileExportSelectionAsMinifiedXmlMiClick() {
  RunCopyExport("FileExportSelectionAsMinifiedXmlMi");
}
void TMainForm::FileExportSelectionAsFormattedXmlMiClick() {
  RunCopyExport("FileExportSelectionAsFormattedXmlMi");
}
void TMainForm::FileExportSelectionAsCsvMiClick() { RunCopyExport("FileExportSelectionAsCsvMi"); }
void TMainForm::EditCopyDataMiClick() { RunCopyExport("EditCopyDataMi"); }
void TMainForm::EditCopyDataAsMinifiedMiClick() { RunCopyExport("EditCopyDataAsMinifiedMi"); }
void TMainForm::EditCopyDataAsFormattedMiClick() { RunCopyExport("EditCopyDataAsFormattedMi"); }
void TMainForm::EditCopySelectionValueMiClick() { RunCopyExport("EditCopySelectionValueMi"); }
void TMainForm::EditCopySelectionValueAsMinifiedMiClick() {
  RunCopyExport("EditCopySelectionValueAsMinifiedMi");
}
void TMainForm::EditCopySelectionValueAsFormattedMiClick() {
  RunCopyExport("EditCopySelectionValueAsFormattedMi");
}

// --- Find and selection ------------------------------------------------------------------------

void TMainForm::EditFindMiClick() {
  Find_pnl.SetVisible(true);
  Regex_tb.SetEnabled(true);
  CaseSensitivity_tb.SetEnabled(true);
  Find_edt.SetEnabled(true);
  Find_edt.SetFocus();
  Find_edt.SelectAll();
}

void TMainForm::EditFindNextMiClick() { View->FindNext(); }

void TMainForm::EditFindPrevMiClick() { View->FindPrev(); }

void TMainForm::EditCopySelectionNameMiClick() {
  core::TVProvider* provider = Provider();
  widgets::VirtualTree* tree = ViewerWidget();
  core::Node* node = tree ? tree->FocusedNode() : nullptr;
  if (!provider || !node) return;
  base::DocumentBufferPtr data = provider->Data();
  if (!data) return;
  // The name exactly as written: quotes excluded, escapes not decoded, no size question.
  widgets::SetClipboardText(std::string(node->Data().Name(*data)));
}

void TMainForm::CopySelectionPathMIClick() { widgets::SetClipboardText(NodePathText); }

// --- View ----------------------------------------------------------------------------------------

void TMainForm::ViewShowHideStatusBarMiClick() {
  const bool show = !StatusBarShown;
  SetStatusBarVisible(show);
  Settings().View.StatusBar = show;
  if (TSettingForm* preferences = TSettingForm::Current()) preferences->ShowBarSettings();
  ShowStatusBarInAllWindows(show);
}

void TMainForm::ViewShowHideNodePathMiClick() {
  const bool show = !NodePathShown;
  SetNodePathVisible(show);
  Settings().View.NodePathStatusBar = show;
  if (TSettingForm* preferences = TSettingForm::Current()) preferences->ShowBarSettings();
  ShowNodePathInAllWindows(show);
}

void TMainForm::ViewRefreshDataMiClick() {
  // F5 reaches here only through an enabled item; a pasted document never has it enabled.
  if (Item("ViewRefreshDataMi")->Enabled()) RefreshDocument();
}

void TMainForm::ViewExpandAllMiClick() {
  auto* tree = dynamic_cast<tree::TVViewer*>(Viewer());
  if (!tree || loading_) return;
  Guard guard(*this);
  TreeCommandScope scope(loading_, tree, true);
  tree->FullExpand();
  // The current match is selected and scrolled into view again.
  if (View->FindResultIndex() >= 0) View->GoToFindResult(View->FindResultIndex());
}

void TMainForm::ViewExpandNextLevelMiClick() {
  auto* tree = dynamic_cast<tree::TVViewer*>(Viewer());
  if (!tree || loading_) return;
  Guard guard(*this);
  ScopedFlag busy(loading_);
  tree->ExpandNextLevel();
  if (View->FindResultIndex() >= 0) View->GoToFindResult(View->FindResultIndex());
}

void TMainForm::ViewCollapseAllMiClick() {
  auto* tree = dynamic_cast<tree::TVViewer*>(Viewer());
  if (!tree || loading_) return;
  Guard guard(*this);
  TreeCommandScope scope(loading_, tree, false);
  tree->FullCollapse();
}

void TMainForm::ViewCollapseCurrentLevelMiClick() {
  auto* tree = dynamic_cast<tree::TVViewer*>(Viewer());
  if (!tree || loading_) return;
  Guard guard(*this);
  ScopedFlag busy(loading_);
  tree->CollapseCurrentLevel();
}

// --- Help ----------------------------------------------------------------------------------------

void TMainForm::HelpCheckForUpdateMiClick() { Online().CheckForUpdateNow(); }

// A browser that cannot be started is not reported.
void TMainForm::HelpUpdateAvailableMiClick() {
  OpenURLInBrowser(Settings().UpdateInformation.URL);
}
void TMainForm::HelpReleaseNotesMiClick() {
  OpenURLInBrowser(HelpLinkURL(THelpLink::hlReleaseNotes));
}
void TMainForm::HelpContactSupportMiClick() {
  OpenURLInBrowser(HelpLinkURL(THelpLink::hlContactSupport));
}
void TMainForm::HelpTwitterMiClick() { OpenURLInBrowser(HelpLinkURL(THelpLink::hlX)); }
void TMainForm::HelpAboutMiClick() { ShowAboutForm(); }
void TMainForm::EditPreferenceMiClick() { ShowSettingForm(); }
void TMainForm::HelpLegalMiClick() { OpenURLInBrowser(HelpLinkURL(THelpLink::hlLegal)); }

}  // namespace app
