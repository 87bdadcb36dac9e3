// The main window's menu commands other than opening documents and the find bar's own controls:
// copy and export in every form, the find commands, copying the selection's name and path, the
// View toggles and level commands, Refresh Data, Preferences, the Help links and About; and the
// wiring of the window's document handlers and of the find bar.
//
// Contents, by caller:
//   FormCreate            ConnectDocumentHandlers, ConnectFindBar
//   the view              ViewOnUpdateFind
//   File and Edit menus   RunCopyExport (every copy and export command), EditFindMiClick,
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
#include <gdk/gdkkeysyms.h>

#include "app/about_form.h"
#include "app/main_form.h"
#include "app/online_services.h"
#include "app/rules/copy_export_commands.h"
#include "app/rules/find_bar_state.h"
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
#include "widgets/shortcut.h"

namespace app {
namespace {

// Holds the window busy (no load starts) and shows the hourglass for a scope; puts both back
// afterwards, also when an exception passes.
class TreeCommandScope {
 public:
  TreeCommandScope(DocumentSession& session, tree::TVViewer* tree, bool managed_cursor)
      : busy_(session.HoldBusy()), tree_(tree), managed_(managed_cursor) {
    if (managed_ && tree_) tree_->ManagedCursor = true;
    widgets::SetScreenCursor(widgets::Cursor::kHourGlass);
    ProcessMessagesOnce();
  }
  // The busy flag is put back last, by its member's own destructor.
  ~TreeCommandScope() {
    widgets::SetScreenCursor(widgets::Cursor::kDefault);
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
  // The view.
  View_->OnUpdateFind = [this](core::TVView* sender, bool fake) { ViewOnUpdateFind(sender, fake); };
  View_->OnLoadProgress = [this](int64_t size, int64_t read) { ViewOnLoadProgress(size, read); };
  View_->OnScanProgress = [this](core::TVView* sender, double percent) {
    ViewOnScanProgress(sender, percent);
  };
  View_->OnExportProgress = [this](void*) { ViewOnExportProgress(); };
  View_->OnMoreInfo = [this](void*) { ViewOnMoreInfo(); };

  // The find bar.
  ConnectFindBar();

  // The status bar's hint (only a JSON provider counts statistics), the welcome page's link and
  // the keyboard focus.
  status_bar_.OnQueryStatistics = [this] {
    const core::TVProvider* provider = Provider();
    return provider && provider->Format() == core::TVFormat::vfJSON ? DocumentStatisticsText()
                                                                      : std::string();
  };
  welcome_.OnOpenClick = [this] { Main2LabelClick(); };
  ConnectGuarded<void(GtkWindow*, GtkWidget*)>(
      Window(), "set-focus", [this](GtkWindow*, GtkWidget*) { ActiveControlChanged(); }, true);

  // Dropped files open from the main loop, outside the drop's own signal.
  drop_target_ = std::make_unique<widgets::FileDropTarget>(GTK_WIDGET(Window()));
  drop_target_->OnDropFiles = [this](const std::vector<std::string>& names) {
    Later([this, names] { FormDropFiles(names); });
  };
}

void TMainForm::ConnectFindBar() {
  // The bar asks the view through these; the view is made by FormCreate, after the bar, and
  // the bar's controls stay disabled until a document shows.
  find_bar_.OnFind = [this](const std::string& text, core::TVStringFinderOptions options) {
    View_->Find(text, options);
  };
  find_bar_.OnFindTextChanged = [this](bool has_text) {
    menu_facts_.CanFindNext = has_text;
    menu_facts_.CanFindPrev = has_text;
    ApplyMenuState();
    // Escapes are shown decoded only while no search text stands in the box, so that what the
    // tree shows is what the search matches.
    View_->SetUnicodeSuportMode(!has_text);
  };
  find_bar_.OnFindStarted = [this] { ActiveControlChanged(); };
  // Ctrl+V pastes into the find box instead of opening the clipboard while the box has the
  // focus.
  find_bar_.OnEditFocusChanged = [this](bool focused) {
    Item(CommandId::kFileOpenFromClipboardMI)
        ->SetShortCut(focused ? widgets::ShortCut{} : widgets::ShortCut{GDK_v, widgets::kCtrl});
  };
  find_bar_.OnStepNext = [this] { View_->FindNext(); };
  find_bar_.OnStepPrev = [this] { View_->FindPrev(); };
  find_bar_.OnJumpToMatch = [this](int64_t index) { View_->GoToFindResult(index); };
  find_bar_.OnReportWanted = [this] { ApplyFindBarView(); };
  find_bar_.OnQueryPosition = [this] {
    return FindBar::MatchPosition{View_->FindCount(), View_->FindResultIndex()};
  };
}

void TMainForm::ViewOnUpdateFind(core::TVView*, bool AFake) {
  FindReport report;
  report.FindCount = View_->FindCount();
  report.FindFakeCount = View_->FindFakeCount();
  report.FindProgress = View_->FindProgress();
  report.FindResultIndex = View_->FindResultIndex();
  report.InvalidFind = View_->InvalidFind();
  report.FindCapped = View_->FindCapped();
  report.FindTime = View_->FindTime();
  report.Fake = AFake;
  // The bar shows the report; Find Next and Find Previous follow its arrows, and the status bar
  // its search text.
  const FindBarView view = find_bar_.Show(report);
  menu_facts_.CanFindNext = view.NextEnabled;
  menu_facts_.CanFindPrev = view.PrevEnabled;
  ApplyMenuState();
  status_bar_.SetProgressText(view.StatusText);
}

void TMainForm::ApplyFindBarView() {
  if (View_) ViewOnUpdateFind(View_.get(), false);
}

// --- Copy and export ---------------------------------------------------------------------------

void TMainForm::RunCopyExport(CommandId id) {
  const CopyExportRoute* route = CopyExportRouteOf(id);
  core::TVProvider* provider = Provider();
  tree::TVViewer* tree = Tree();
  if (!route || !provider || !tree || session_.Busy()) return;
  core::Node* node =
      route->Target == CopyExportTarget::kRoot ? tree->Store().Root() : tree->FocusedNode();
  if (!node) return;
  Guard guard(*this);
  // The JSON rows pass the provider's own format; XML and CSV name theirs.
  const core::TVFormat format =
      route->Format == core::TVFormat::vfJSON ? provider->Format() : route->Format;
  if (route->Action == CopyExportAction::kCopy) {
    provider->CopyToClipboard(node, format, route->TextFormat);
  } else {
    provider->ExportToFile(node, format, route->TextFormat);
  }
}

// --- Find and selection ------------------------------------------------------------------------

void TMainForm::EditFindMiClick() {
  find_bar_.SetVisible(true);
  find_bar_.SetOptionsEnabled(true);
  find_bar_.SetEditEnabled(true);
  find_bar_.FocusEdit();
}

void TMainForm::EditFindNextMiClick() { View_->FindNext(); }

void TMainForm::EditFindPrevMiClick() { View_->FindPrev(); }

void TMainForm::EditCopySelectionNameMiClick() {
  core::TVProvider* provider = Provider();
  tree::TVViewer* tree = Tree();
  core::Node* node = tree ? tree->FocusedNode() : nullptr;
  if (!provider || !node) return;
  base::DocumentBufferPtr data = provider->Data();
  if (!data) return;
  // The name exactly as written: quotes excluded, escapes not decoded, no size question.
  widgets::SetClipboardText(std::string(node->Data().Name(*data)));
}

void TMainForm::CopySelectionPathMIClick() { widgets::SetClipboardText(path_bar_.Text()); }

// --- View ----------------------------------------------------------------------------------------

void TMainForm::ViewShowHideStatusBarMiClick() {
  const bool show = !status_bar_.Visible();
  SetStatusBarVisible(show);
  Settings().View.StatusBar = show;
  if (TSettingForm* preferences = TSettingForm::Current()) preferences->ShowBarSettings();
  ShowStatusBarInAllWindows(show);
}

void TMainForm::ViewShowHideNodePathMiClick() {
  const bool show = !path_bar_.Visible();
  SetNodePathVisible(show);
  Settings().View.NodePathStatusBar = show;
  if (TSettingForm* preferences = TSettingForm::Current()) preferences->ShowBarSettings();
  ShowNodePathInAllWindows(show);
}

void TMainForm::ViewRefreshDataMiClick() {
  // F5 reaches here only through an enabled item; a pasted document never has it enabled.
  if (Item(CommandId::kViewRefreshDataMi)->Enabled()) RefreshDocument();
}

void TMainForm::ViewExpandAllMiClick() {
  tree::TVViewer* tree = Tree();
  if (!tree || session_.Busy()) return;
  Guard guard(*this);
  TreeCommandScope scope(session_, tree, true);
  tree->FullExpand();
  // The current match is selected and scrolled into view again.
  if (View_->FindResultIndex() >= 0) View_->GoToFindResult(View_->FindResultIndex());
}

void TMainForm::ViewExpandNextLevelMiClick() {
  tree::TVViewer* tree = Tree();
  if (!tree || session_.Busy()) return;
  Guard guard(*this);
  ScopedFlag busy = session_.HoldBusy();
  tree->ExpandNextLevel();
  if (View_->FindResultIndex() >= 0) View_->GoToFindResult(View_->FindResultIndex());
}

void TMainForm::ViewCollapseAllMiClick() {
  tree::TVViewer* tree = Tree();
  if (!tree || session_.Busy()) return;
  Guard guard(*this);
  TreeCommandScope scope(session_, tree, false);
  tree->FullCollapse();
}

void TMainForm::ViewCollapseCurrentLevelMiClick() {
  tree::TVViewer* tree = Tree();
  if (!tree || session_.Busy()) return;
  Guard guard(*this);
  ScopedFlag busy = session_.HoldBusy();
  tree->CollapseCurrentLevel();
}

// --- Help ----------------------------------------------------------------------------------------

void TMainForm::HelpCheckForUpdateMiClick() { Online().CheckForUpdateNow(*this); }

// The address came from the web service. A browser that cannot be started is not reported.
void TMainForm::HelpUpdateAvailableMiClick() {
  OpenServiceURLInBrowser(Settings().UpdateInformation.URL);
}
void TMainForm::HelpReleaseNotesMiClick() {
  OpenURLInBrowser(HelpLinkURL(HelpLink::kReleaseNotes));
}
void TMainForm::HelpContactSupportMiClick() {
  OpenURLInBrowser(HelpLinkURL(HelpLink::kContactSupport));
}
void TMainForm::HelpTwitterMiClick() { OpenURLInBrowser(HelpLinkURL(HelpLink::kX)); }
void TMainForm::HelpAboutMiClick() { ShowAboutForm(); }
void TMainForm::EditPreferenceMiClick() { ShowSettingForm(); }
void TMainForm::HelpLegalMiClick() { OpenURLInBrowser(HelpLinkURL(HelpLink::kLegal)); }

}  // namespace app
