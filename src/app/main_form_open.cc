// The main window's documents: the open commands, drops, the clipboard, the recent list, the
// bracket around every load, reloading, and following changes of the open files.
//
// Contents, by caller:
//   menu and welcome page  FileOpenMiClick, Main2LabelClick, FileOpenDirectoryMiClick,
//                          FileOpenURLMiClick, LoadFromClipboardMIClick,
//                          OpenRecentItemsOnClick, FormDropFiles
//   every open path        OpenFiles, OpenFile, LoadFromClipboard, RunLoad, BeginLoad, EndLoad,
//                          WatchDocument
//   reloading              ReloadDocument, RefreshDocument, AutoReload, AutoReloadAs
//   changes on disk        DirectoryMonitorOnDirectoryChange, HandleDocumentChange,
//                          FollowUpChangesDuringLoad, RunRefreshStep
//   menus                  SetRefreshKind, EnableFileMenu, EnableMenus, UpdateRecentMenu(s)
//   the status bar's hint  DocumentStatisticsText
//
// Busy guard. `loading_` is set from BeginLoad to EndLoad, while the clipboard is read and while
// the reload question is open; every entry point refuses to start while it is set. Loads run
// nested event loops (progress, dialogs), so the guard is what keeps a second load (a drop, a
// recent item, a change on disk, a hand-over) from starting inside the first.
//
// Changes on disk. The folder monitor is started before a load reads (not after it), so a change
// made while the text is being read is seen: it is kept and judged against the new document once
// it is shown, and then handled once, as one change. Changes reported before a load began are
// dropped (the load reads the newer text). Every change is handled from the main loop, never
// inside the monitor's hand-over.
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include "app/main_form.h"
#include "app/online_services.h"
#include "app/rules/chooser_folder.h"
#include "app/rules/clipboard_text.h"
#include "app/rules/menu_state.h"
#include "app/rules/status_texts.h"
#include "app/scoped_flag.h"
#include "app/viewer_process.h"
#include "base/clock.h"
#include "base/file_util.h"
#include "base/main_loop.h"
#include "base/url.h"
#include "core/json_provider.h"
#include "core/provider.h"
#include "core/tick_log.h"
#include "widgets/file_drop.h"
#include "widgets/message_dialog.h"
#include "widgets/open_dialog.h"
#include "widgets/screen_cursor.h"
#include "tree/viewer.h"

namespace app {
namespace {

constexpr const char* kOpenFilter =
    "JSON files|*.json;*.ndjson;*.jsonl|JSON|*.json|JSON Stream|*.ndjson;*.jsonl|All types|*.*";

// `name` as an absolute path: relative names are taken against the current folder; repeated
// separators and "." components are dropped (".." is kept: it may cross a symbolic link).
std::string AbsoluteName(const std::string& name) {
  std::string path = name;
  if (path.empty() || path.front() != '/') {
    char* cwd = ::getcwd(nullptr, 0);
    std::string base = cwd ? cwd : "/";
    free(cwd);
    path = base + "/" + path;
  }
  std::string out;
  out.reserve(path.size());
  size_t i = 0;
  while (i < path.size()) {
    size_t next = path.find('/', i);
    if (next == std::string::npos) next = path.size();
    const std::string_view part(path.data() + i, next - i);
    if (!part.empty() && part != ".") {
      out.push_back('/');
      out.append(part);
    }
    i = next + 1;
  }
  return out.empty() ? "/" : out;
}

// The folder part of a path, ending in '/'.
std::string FolderPart(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
}

std::string NamePart(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The folder the user last chose from in an Open or Open Folder chooser, of any window.
std::string& LastChooserFolder() {
  static std::string folder;
  return folder;
}

// Where `form`'s choosers start. A downloaded document lies in the cache folder, which the user
// never chose: it counts as no document.
std::string StartFolderOf(const TMainForm& form) {
  const core::TVProvider* provider = form.Provider();
  std::string document;
  if (provider && !provider->Invalid() && form.DocumentSource != 2 &&
      !provider->FileNames().empty()) {
    document = provider->FileNames().front();
  }
  return ChooserStartFolder(LastChooserFolder(), document, g_get_home_dir());
}

TAutoRefreshMode CurrentAutoRefreshMode() {
  const TVantrelViewerAutoRefreshSettings& a = Settings().AutoRefresh;
  return AutoRefreshModeOf(a.Active, a.Silent, a.Instant);
}

// BeginLoad now, EndLoad at the end of the scope, also when an exception passes.
class LoadBracket {
 public:
  explicit LoadBracket(TMainForm& form) : form_(form) { form_.BeginLoad(); }
  ~LoadBracket() { form_.EndLoad(); }
  LoadBracket(const LoadBracket&) = delete;
  LoadBracket& operator=(const LoadBracket&) = delete;

 private:
  TMainForm& form_;
};

// Hands the view a fixed text as the clipboard's for a scope.
class ClipboardTextScope {
 public:
  ClipboardTextScope(core::TVView& view, const std::string& text)
      : view_(view), saved_(view.ReadClipboardText) {
    view_.ReadClipboardText = [&text](std::string& out) {
      out = text;
      return true;
    };
  }
  ~ClipboardTextScope() { view_.ReadClipboardText = std::move(saved_); }
  ClipboardTextScope(const ClipboardTextScope&) = delete;
  ClipboardTextScope& operator=(const ClipboardTextScope&) = delete;

 private:
  core::TVView& view_;
  std::function<bool(std::string&)> saved_;
};

}  // namespace

// --- Menu and welcome page ---------------------------------------------------------------------

void TMainForm::FileOpenMiClick() {
  if (loading_) return;
  widgets::TOpenDialog dialog;
  dialog.Filter = kOpenFilter;
  dialog.MultiSelect = true;
  dialog.InitialDir = StartFolderOf(*this);
  if (!dialog.Execute(Window())) return;
  LastChooserFolder() = dialog.Folder;
  if (dialog.FileNames.size() == 1) {
    DocumentSource = 0;
    OpenFile(dialog.FileNames.front());
  } else {
    OpenFiles(dialog.FileNames);
  }
}

void TMainForm::Main2LabelClick() { FileOpenMiClick(); }

void TMainForm::FileOpenDirectoryMiClick() {
  if (loading_) return;
  widgets::TOpenDialog dialog;
  dialog.What = widgets::TOpenDialog::Kind::okFolders;
  dialog.Title = "Open Folder";
  dialog.MultiSelect = true;
  dialog.InitialDir = StartFolderOf(*this);
  if (!dialog.Execute(Window())) return;
  LastChooserFolder() = dialog.Folder;
  OpenFiles(dialog.FileNames);
}

void TMainForm::FileOpenURLMiClick() {
  if (URLFlow) URLFlow->ShowOpenURL(URLFlow->URL(), true, true);
}

void TMainForm::LoadFromClipboardMIClick() { LoadFromClipboard(); }

void TMainForm::OpenRecentItemsOnClick(int Tag) {
  const std::vector<std::string>& list = Settings().Recent.List();
  if (Tag < 0 || static_cast<size_t>(Tag) >= list.size()) return;
  const std::string entry = list[static_cast<size_t>(Tag)];
  if (base::IsValidURL(entry)) {
    if (URLFlow) URLFlow->ShowOpenURL(entry, true, false);
    return;
  }
  DocumentSource = 0;
  OpenFile(entry);
}

void TMainForm::FormDropFiles(const std::vector<std::string>& FileNames) {
  if (FileNames.empty()) return;
  OpenFiles(FileNames);
}

// --- Opening ---------------------------------------------------------------------------------

bool TMainForm::OpenFiles(const std::vector<std::string>& names) {
  if (names.empty() || loading_) return false;
  SetRefreshKind(1);
  std::vector<std::string> paths;
  paths.reserve(names.size());
  for (const std::string& name : names) paths.push_back(AbsoluteName(name));
  if (paths.size() == 1 && !base::IsDirectory(paths.front())) {
    DocumentSource = 0;
    return OpenFile(paths.front());
  }
  DocumentSource = 0;
  Guard guard(*this);
  const std::optional<bool> ok = RunLoad([&] {
    WatchDocument(paths, false);
    return View->LoadFromFiles(paths);
  });
  if (!ok) return false;
  FollowUpChangesDuringLoad();
  return *ok;
}

bool TMainForm::OpenFile(const std::string& FileName) {
  if (loading_) return false;
  SetRefreshKind(1);
  const std::string path = AbsoluteName(FileName);
  Guard guard(*this);
  if (!base::IsRegularFile(path)) {
    using namespace vantrelviewertranslationtools;
    widgets::MessageDialogRequest request;
    request.title = TextOr(MainFormOpenFileNotFoundErrorTitleStr, "Error");
    request.text = TextOr(MainFormOpenFileNotFoundErrorMsgStr, "File not found");
    request.type = widgets::MsgDlgType::mtError;
    request.buttons = widgets::mbOK;
    ScopedFlag busy(loading_);
    widgets::MessageDlg(Window(), request);
    return false;
  }
  const std::optional<bool> ok = RunLoad(
      [&] {
        WatchDocument({path}, true);
        return View->LoadFromFile(path);
      },
      [&] {
        // A download is recorded by its address; any other file ends the last download.
        if (DocumentSource == 2 && URLFlow) {
          Settings().Recent.Add(URLFlow->URL());
        } else {
          if (URLFlow) URLFlow->ForgetDownload();
          Settings().Recent.Add(path);
        }
        Settings().Save();
        UpdateRecentMenus();
      });
  if (!ok) return false;
  FollowUpChangesDuringLoad();
  return *ok;
}

bool TMainForm::LoadFromClipboard() {
  if (loading_) return false;
  SetRefreshKind(1);
  Guard guard(*this);
  std::string text;
  {
    // Reading waits for the clipboard's owner in a nested loop.
    ScopedFlag busy(loading_);
    if (!View->ReadClipboardText || !View->ReadClipboardText(text)) return false;
  }
  if (View->Stopped()) return false;
  const TClipboardText what = ClassifyClipboardText(text);
  switch (what.Kind) {
    case TClipboardTextKind::ctkNothing:
      return false;
    case TClipboardTextKind::ctkFileList:
      return OpenFiles(what.FileNames);
    case TClipboardTextKind::ctkURL:
      // Without online services an address opens as text.
      if (!URLFlow || !base::IsValidURL(text)) break;
      DocumentSource = 0;
      URLFlow->ShowOpenURL(base::TrimUrl(text), true, true);
      return true;
    case TClipboardTextKind::ctkDocument:
      break;
  }
  DocumentSource = 0;
  const std::optional<bool> ok = RunLoad([&] {
    // The view reads the clipboard itself: it gets the text already read and classified, not
    // whatever the clipboard holds by now.
    ClipboardTextScope same_text(*View, text);
    return View->LoadFromClipboard();
  });
  if (!ok) return false;
  SetRefreshKind(2);
  if (!*ok) return false;
  if (core::TVProvider* provider = Provider()) SetCaption(provider->FileName());
  if (TViewerProcess* p = TViewerProcess::Current()) p->SetTitle(Caption());
  return true;
}

std::optional<bool> TMainForm::RunLoad(const std::function<bool()>& load,
                                       const std::function<void()>& loaded) {
  LoadBracket bracket(*this);
  const bool ok = load();
  if (View->Stopped()) return std::nullopt;
  if (ok) {
    if (loaded) loaded();
    AttachViewer();
  } else {
    ShowWelcome();
  }
  return ok;
}

void TMainForm::BeginLoad() {
  loading_ = true;
  ++watch_generation_;
  quiet_changes_.Clear();
  quiet_timer_.SetEnabled(false);
  changed_during_load_.clear();
  watch_failed_ = false;
  // 1. - 2. The timing log goes to Log.json while usage logging is on, and is emptied; a log
  // file there is sent (and deleted) with a usage report.
  View->UsageLogging = Settings().Logging == 1;
  core::SaveTickLog(Settings().Logging == 1, false);
  if (base::PathExists(core::TickLogPath())) Online().SendUsageReport();
  // 3.
  ShowWelcome();
  // 4.
  AllPanel.SetVisible(false);
  OpenURLLabel.SetVisible(false);
  // 5.
  load_cursor_ = std::make_unique<widgets::BusyCursor>();
  // 6. - 7.
  for (const auto& menu : MainMenu.Items()) menu->SetEnabled(false);
  EnableFileMenu(false);
  if (drop_target_) drop_target_->SetAccepting(false);
  // 8.
  ProcessMessagesOnce();
}

void TMainForm::EndLoad() {
  // 1.
  for (const auto& menu : MainMenu.Items()) menu->SetEnabled(true);
  EnableFileMenu(true);
  // 2. - 3.
  NodePathText.clear();
  NodePath_sb.SetPanelText(0, "");
  for (CommandId id : kSelectionItems) Item(id)->SetEnabled(false);
  // 4.
  if (drop_target_) drop_target_->SetAccepting(true);
  load_cursor_.reset();
  loading_ = false;
  ProcessMessagesOnce();
}

void TMainForm::WatchDocument(const std::vector<std::string>& names, bool single_file) {
  if (single_file) {
    DirectoryMonitor->AddDirectory(FolderPart(names.front()), false);
    DirectoryMonitor->AddFileName(NamePart(names.front()));
  } else {
    for (const std::string& name : names) {
      if (base::IsDirectory(name)) {
        DirectoryMonitor->AddDirectory(name, true);
      } else {
        DirectoryMonitor->AddDirectory(FolderPart(name), false);
      }
    }
  }
  if (!Settings().AutoRefresh.Active) return;
  // A monitor that cannot start never stops the document from being shown: auto-refresh is
  // simply off for it, and the status bar says so once the document is there.
  watch_failed_ = !DirectoryMonitor->Start().ok();
}

// --- Reloading ---------------------------------------------------------------------------------

bool TMainForm::ReloadDocument() {
  if (loading_ || !Provider()) return false;
  Guard guard(*this);
  const std::vector<std::string> names = Provider()->FileNames();
  // A failed load inside the reload has been reported and the document closed: the folders stay
  // watched, so a later change loads it again.
  const std::optional<bool> ok = RunLoad([&] {
    if (!names.empty()) WatchDocument(names, false);
    return View->Reload();
  });
  if (!ok) return false;
  FollowUpChangesDuringLoad();
  return *ok;
}

void TMainForm::RefreshDocument() {
  if (loading_) return;
  const std::string kept = Find_edt.Text();
  PendingRefresh = false;
  auto_refresh_.ClearPending();
  // A downloaded document is downloaded again, with the credential stored for its host.
  if (DocumentSource == 2 && URLFlow) {
    URLFlow->ShowOpenURL(URLFlow->URL(), false, false);
    return;
  }
  if (ReloadDocument()) Find_edt.SetText(kept);
}

void TMainForm::AutoReload() {
  AutoReloadAs(!Settings().AutoRefresh.Silent);
}

void TMainForm::AutoReloadAs(bool ask) {
  if (loading_ || !Provider()) return;
  Guard guard(*this);
  const std::string kept = Find_edt.Text();
  bool reload = true;
  if (ask) {
    widgets::MessageDialogRequest request;
    request.title = "Auto Reload";
    request.text = Provider()->FileNames().size() == 1
                       ? "This file has been modified by another application\r\nReload it?"
                       : "A file has been modified by another application\r\nReload it?";
    request.type = widgets::MsgDlgType::mtConfirmation;
    request.buttons = widgets::mbYes | widgets::mbNo;
    ScopedFlag busy(loading_);
    auto_refresh_.AskStarted();
    const int answer = widgets::MessageDlg(Window(), request);
    auto_refresh_.AskEnded();
    reload = answer == widgets::mrYes;
  }
  if (View->Stopped()) return;
  const bool reloaded = reload && ReloadDocument();
  PendingRefresh = false;
  auto_refresh_.ClearPending();
  // After a reload the find box was emptied: the same search runs again on the new text.
  if (reloaded) Find_edt.SetText(kept);
}

// --- Changes on disk -------------------------------------------------------------------------

void TMainForm::DirectoryMonitorOnDirectoryChange(const watch::TDirectoryItemInfo& Info) {
  if (Info.Action != watch::TDirectoryAction::daNew &&
      Info.Action != watch::TDirectoryAction::daModified) {
    return;
  }
  const uint64_t generation = watch_generation_;
  std::string path = Info.FileName;
  Later([this, generation, path] { HandleDocumentChange(generation, path); });
}

void TMainForm::HandleDocumentChange(uint64_t generation, const std::string& path) {
  // Reported before the current load began: that load read the newer text.
  if (generation != watch_generation_) return;
  // The open question answers this change too.
  if (auto_refresh_.Asking()) return;
  if (loading_) {
    changed_during_load_.push_back(path);
    return;
  }
  core::TVProvider* provider = Provider();
  if (!provider || !provider->Contains(path)) return;
  if (!PendingRefresh) auto_refresh_.ClearPending();
  const TAutoRefreshStep step = auto_refresh_.Changed(CurrentAutoRefreshMode());
  PendingRefresh = auto_refresh_.Pending();
  RunRefreshStepWhenQuiet(step);
}

void TMainForm::RunRefreshStepWhenQuiet(TAutoRefreshStep step) {
  quiet_changes_.Changed(step, base::NowMs());
  if (!quiet_changes_.Waiting()) return;
  if (!quiet_timer_.OnTimer) quiet_timer_.OnTimer = [this] { QuietTimeElapsed(); };
  // A fresh period from this change on.
  quiet_timer_.SetInterval(static_cast<unsigned>(kAutoRefreshQuietMs));
  quiet_timer_.SetEnabled(true);
}

void TMainForm::QuietTimeElapsed() {
  // A load under way reads the newer text; its start has dropped what waited.
  if (loading_) return;
  const int64_t now = base::NowMs();
  const TAutoRefreshStep step = quiet_changes_.Due(now);
  if (step == TAutoRefreshStep::arsNone && quiet_changes_.Waiting()) {
    quiet_timer_.SetInterval(static_cast<unsigned>(quiet_changes_.Remaining(now)));
    return;
  }
  quiet_timer_.SetEnabled(false);
  RunRefreshStep(step);
}

void TMainForm::FollowUpChangesDuringLoad() {
  if (watch_failed_ && Provider()) {
    Main_sb.SetPanelText(2, kAutoRefreshOffText);
    LayoutStatusPanels();
  }
  if (changed_during_load_.empty()) return;
  std::vector<std::string> paths;
  paths.swap(changed_during_load_);
  core::TVProvider* provider = Provider();
  bool relevant = false;
  for (const std::string& p : paths) relevant = relevant || (provider && provider->Contains(p));
  if (!relevant) return;
  // One follow-up for all of them, from the main loop (this load's stack is unwinding).
  const uint64_t generation = watch_generation_;
  Later([this, generation, paths] {
    for (const std::string& p : paths) {
      if (Provider() && Provider()->Contains(p)) {
        HandleDocumentChange(generation, p);
        return;
      }
    }
  });
}

void TMainForm::RunPendingRefresh() {
  if (!PendingRefresh) auto_refresh_.ClearPending();
  // A load under way keeps the change waiting for the next activation.
  if (loading_ || !auto_refresh_.Pending()) return;
  const TAutoRefreshStep step = auto_refresh_.Activated(CurrentAutoRefreshMode());
  PendingRefresh = false;
  RunRefreshStep(step);
}

void TMainForm::RunRefreshStep(TAutoRefreshStep step) {
  switch (step) {
    case TAutoRefreshStep::arsNone:
      return;
    case TAutoRefreshStep::arsReload:
      AutoReloadAs(false);
      return;
    case TAutoRefreshStep::arsAsk:
      AutoReloadAs(true);
      return;
  }
}

void TMainForm::Later(std::function<void()> fn) {
  std::weak_ptr<int> alive = alive_;
  base::PostToMainLoop([this, alive, fn = std::move(fn)] {
    // Gone, or closed and waiting to be freed: nothing more happens in it.
    if (alive.expired() || !View || View->Stopped()) return;
    Guard guard(*this);
    fn();
  });
}

// --- Menus ---------------------------------------------------------------------------------------

void TMainForm::SetRefreshKind(int32_t Kind) {
  if (RefreshKind == Kind) return;
  RefreshKind = Kind;
  Item(CommandId::kViewRefreshDataMi)->SetEnabled(Kind == 1);
}

void TMainForm::EnableFileMenu(bool Enabled) {
  Item(CommandId::kFileMi)->SetEnabled(true);
  Item(CommandId::kFileCloseMi)->SetEnabled(true);
  for (CommandId id : kFileMenuLoadItems) Item(id)->SetEnabled(Enabled);
}

void TMainForm::EnableMenus(bool Enabled) {
  for (const auto& menu : MainMenu.Items()) menu->SetEnabled(Enabled);
  EnableFileMenu(Enabled);
  if (drop_target_) drop_target_->SetAccepting(Enabled);
  // The items for the node the tree has in focus now (none without a tree).
  tree::TVViewer* tree = Tree();
  ViewerOnFocusChanged(Enabled && tree ? tree->FocusedNode() : nullptr);
}

void TMainForm::UpdateRecentMenus() {
  for (TMainForm* window : TWindowList::Windows()) window->UpdateRecentMenu();
}

void TMainForm::UpdateRecentMenu() {
  widgets::MainMenuItem* recent = Item(CommandId::kFileOpenRecentMi);
  const std::vector<std::string>& list = Settings().Recent.List();
  const size_t first = Settings().Recent.FirstShown();
  recent->SetVisible(first < list.size());
  recent->Clear();
  for (size_t i = list.size(); i-- > first;) {
    const int tag = static_cast<int>(i);
    widgets::MainMenuItem* item =
        recent->AddItem("OpenRecentItem" + std::to_string(i), list[i], {},
                        [this, tag] { OpenRecentItemsOnClick(tag); });
    item->Tag = tag;
  }
}

// --- Statistics hint ---------------------------------------------------------------------------

std::string TMainForm::DocumentStatisticsText() const {
  const core::TVProvider* provider = Provider();
  TDocumentCounts counts;
  if (const core::TVJSONProvider* json = JsonProvider()) {
    const core::TVJSONInfoCounters& c = json->Counters();
    counts = {c.KeyCount,    c.ObjectCount,  c.ArrayCount, c.StringCount,
              c.NumberCount, c.BooleanCount, c.NullCount,  c.DocumentCount};
  }
  return app::DocumentStatisticsText(provider != nullptr,
                                     provider && provider->MoreInfoIsAvailable(), counts);
}

}  // namespace app
