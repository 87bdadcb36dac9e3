// The main window's documents: the open commands, drops, the clipboard, the recent list, the
// window's side of the bracket around every load, and reloading. The busy guard, watching the
// open files and auto-refresh are the document session's (document_session.h).
//
// Contents, by caller:
//   menu and welcome page  FileOpenMiClick, Main2LabelClick, FileOpenDirectoryMiClick,
//                          FileOpenURLMiClick, LoadFromClipboardMIClick,
//                          OpenRecentItemsOnClick, FormDropFiles
//   every open path        OpenFiles, OpenFile, LoadFromClipboard, RunLoad, BeginLoad, EndLoad,
//                          FollowUpLoad
//   reloading              ReloadDocument, RefreshDocument, AutoReload, AutoReloadAs
//   the session            ConnectSession, Later
//   menus                  SetRefreshKind, EnableMenus, UpdateRecentMenu(s)
//   the status bar's hint  DocumentStatisticsText
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include "app/main_form.h"
#include "app/online_services.h"
#include "app/rules/chooser_folder.h"
#include "app/rules/clipboard_text.h"
#include "app/rules/status_texts.h"
#include "app/scoped_flag.h"
#include "app/viewer_process.h"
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

// The folder the user last chose from in an Open or Open Folder chooser, of any window.
std::string& LastChooserFolder() {
  static std::string folder;
  return folder;
}

// Where `form`'s choosers start. A downloaded document lies in the cache folder, which the user
// never chose: it counts as no document, also once it is closed.
std::string StartFolderOf(const TMainForm& form, bool names_of_download) {
  const core::TVProvider* provider = form.Provider();
  std::string document;
  if (provider && !provider->Invalid() && !names_of_download && !provider->FileNames().empty())
    document = provider->FileNames().front();
  return ChooserStartFolder(LastChooserFolder(), document, g_get_home_dir());
}

}  // namespace

// BeginLoad now, EndLoad at the end of the scope, also when an exception passes.
class TMainForm::LoadBracket {
 public:
  explicit LoadBracket(TMainForm& form) : form_(form) { form_.BeginLoad(); }
  ~LoadBracket() { form_.EndLoad(); }
  LoadBracket(const LoadBracket&) = delete;
  LoadBracket& operator=(const LoadBracket&) = delete;

 private:
  TMainForm& form_;
};

// --- Menu and welcome page ---------------------------------------------------------------------

void TMainForm::FileOpenMiClick() {
  if (session_.Busy()) return;
  widgets::OpenDialog dialog;
  dialog.Filter = kOpenFilter;
  dialog.MultiSelect = true;
  dialog.InitialDir = StartFolderOf(*this, names_of_download_);
  if (!dialog.Execute(Window())) return;
  LastChooserFolder() = dialog.Folder;
  if (dialog.FileNames.size() == 1) {
    DocumentSource_ = DocumentOrigin::kLocal;
    OpenFile(dialog.FileNames.front());
  } else {
    OpenFiles(dialog.FileNames);
  }
}

void TMainForm::Main2LabelClick() { FileOpenMiClick(); }

void TMainForm::FileOpenDirectoryMiClick() {
  if (session_.Busy()) return;
  widgets::OpenDialog dialog;
  dialog.What = widgets::OpenDialog::Kind::kFolders;
  dialog.Title = "Open Folder";
  dialog.MultiSelect = true;
  dialog.InitialDir = StartFolderOf(*this, names_of_download_);
  if (!dialog.Execute(Window())) return;
  LastChooserFolder() = dialog.Folder;
  OpenFiles(dialog.FileNames);
}

void TMainForm::FileOpenURLMiClick() {
  if (URLFlow_) URLFlow_->ShowOpenURL(URLFlow_->URL(), true, true);
}

void TMainForm::LoadFromClipboardMIClick() { LoadFromClipboard(); }

void TMainForm::OpenRecentItemsOnClick(int Tag) {
  const std::vector<std::string>& list = Settings().Recent.List();
  if (Tag < 0 || static_cast<size_t>(Tag) >= list.size()) return;
  const std::string entry = list[static_cast<size_t>(Tag)];
  if (base::IsValidURL(entry)) {
    if (URLFlow_) URLFlow_->ShowOpenURL(base::TrimUrl(entry), true, false);
    return;
  }
  DocumentSource_ = DocumentOrigin::kLocal;
  OpenFile(entry);
}

void TMainForm::FormDropFiles(const std::vector<std::string>& FileNames) {
  if (FileNames.empty()) return;
  OpenFiles(FileNames);
}

// --- Opening ---------------------------------------------------------------------------------

bool TMainForm::OpenFiles(const std::vector<std::string>& names) {
  if (names.empty() || session_.Busy()) return false;
  SetRefreshKind(DocumentKind::kFiles);
  std::vector<std::string> paths;
  paths.reserve(names.size());
  for (const std::string& name : names) paths.push_back(AbsoluteName(name));
  if (paths.size() == 1 && !base::IsDirectory(paths.front())) {
    DocumentSource_ = DocumentOrigin::kLocal;
    return OpenFile(paths.front());
  }
  DocumentSource_ = DocumentOrigin::kLocal;
  Guard guard(*this);
  const std::optional<bool> ok = RunLoad([&] {
    names_of_download_ = false;
    session_.Watch(paths, false);
    return View_->LoadFromFiles(paths);
  });
  if (!ok) return false;
  FollowUpLoad();
  return *ok;
}

bool TMainForm::OpenFile(const std::string& FileName) {
  if (session_.Busy()) return false;
  SetRefreshKind(DocumentKind::kFiles);
  const std::string path = AbsoluteName(FileName);
  Guard guard(*this);
  if (!base::IsRegularFile(path)) {
    using namespace vantrelviewertranslationtools;
    widgets::MessageDialogRequest request;
    request.title = TextOr(MainFormOpenFileNotFoundErrorTitleStr, "Error");
    request.text = TextOr(MainFormOpenFileNotFoundErrorMsgStr, "File not found");
    request.type = widgets::MessageDialogType::kError;
    request.buttons = widgets::kButtonOk;
    ScopedFlag busy = session_.HoldBusy();
    widgets::RunMessageDialog(Window(), request);
    return false;
  }
  const std::optional<bool> ok = RunLoad(
      [&] {
        names_of_download_ = DocumentSource_ == DocumentOrigin::kDownloaded;
        session_.Watch({path}, true);
        return View_->LoadFromFile(path);
      },
      [&] {
        // A download is recorded by its address; any other file ends the last download.
        if (DocumentSource_ == DocumentOrigin::kDownloaded && URLFlow_) {
          Settings().Recent.Add(URLFlow_->URL());
        } else {
          if (URLFlow_) URLFlow_->ForgetDownload();
          Settings().Recent.Add(path);
        }
        Settings().Save();
        UpdateRecentMenus();
      });
  if (!ok) return false;
  FollowUpLoad();
  return *ok;
}

bool TMainForm::LoadFromClipboard() {
  if (session_.Busy()) return false;
  SetRefreshKind(DocumentKind::kFiles);
  Guard guard(*this);
  std::string text;
  {
    // Reading waits for the clipboard's owner in a nested loop.
    ScopedFlag busy = session_.HoldBusy();
    if (!View_->ReadClipboardText || !View_->ReadClipboardText(text)) return false;
  }
  if (View_->Stopped()) return false;
  const ClipboardText what = ClassifyClipboardText(text);
  switch (what.Kind) {
    case ClipboardTextKind::kNothing: return false;
    case ClipboardTextKind::kFileList: return OpenFiles(what.FileNames);
    case ClipboardTextKind::kURL:
      // Without online services an address opens as text.
      if (!URLFlow_ || !base::IsValidURL(text)) break;
      DocumentSource_ = DocumentOrigin::kLocal;
      URLFlow_->ShowOpenURL(base::TrimUrl(text), true, true);
      return true;
    case ClipboardTextKind::kDocument: break;
  }
  DocumentSource_ = DocumentOrigin::kLocal;
  // The text already read and classified, not whatever the clipboard holds by now.
  const std::optional<bool> ok = RunLoad([&] {
    names_of_download_ = false;
    return View_->LoadFromText(text);
  });
  if (!ok) return false;
  SetRefreshKind(DocumentKind::kClipboard);
  if (!*ok) return false;
  if (core::TVProvider* provider = Provider()) SetCaption(provider->FileName());
  if (ViewerProcess* p = ViewerProcess::Current()) p->SetTitle(Caption());
  return true;
}

std::optional<bool> TMainForm::RunLoad(const std::function<bool()>& load,
                                       const std::function<void()>& loaded) {
  LoadBracket bracket(*this);
  // The names the load reads stand in the caption, a download's too.
  download_closed_ = false;
  const bool ok = load();
  if (View_->Stopped()) return std::nullopt;
  if (ok) {
    if (loaded) loaded();
    AttachViewer();
  } else {
    ShowWelcome();
  }
  return ok;
}

void TMainForm::BeginLoad() {
  session_.LoadStarted();
  // The timing log goes to Log.json while usage logging is on, and is emptied; a log file there
  // is sent (and deleted) with a usage report.
  View_->UsageLogging = Settings().Logging == 1;
  core::SaveTickLog(Settings().Logging == 1, false);
  if (base::PathExists(core::TickLogPath())) Online().SendUsageReport();
  // The document closed; the client area shows nothing while the load reads.
  ShowWelcome();
  ShowInClientArea(ClientContent::kNothing);
  load_cursor_ = std::make_unique<widgets::BusyCursor>();
  // No menu, load command or drop starts another load meanwhile.
  menu_facts_.MenusHeld = true;
  ApplyMenuState();
  // The window repaints before the load reads.
  ProcessMessagesOnce();
}

void TMainForm::EndLoad() {
  // The menus and drops back; the selection commands wait for the tree to report a node.
  menu_facts_.MenusHeld = false;
  path_bar_.Clear();
  menu_facts_.SelectionPending = true;
  ApplyMenuState();
  load_cursor_.reset();
  if (URLFlow_) URLFlow_->DocumentChanged();
  session_.LoadEnded();
  ProcessMessagesOnce();
}

// --- Reloading ---------------------------------------------------------------------------------

bool TMainForm::ReloadDocument() {
  if (session_.Busy() || !Provider()) return false;
  Guard guard(*this);
  const std::vector<std::string> names = Provider()->FileNames();
  // A failed load inside the reload has been reported and the document closed: the folders stay
  // watched, so a later change loads it again.
  const std::optional<bool> ok = RunLoad([&] {
    if (!names.empty()) session_.Watch(names, false);
    return View_->Reload();
  });
  if (!ok) return false;
  FollowUpLoad();
  return *ok;
}

void TMainForm::RefreshDocument() {
  if (session_.Busy()) return;
  const std::string kept = find_bar_.Text();
  session_.ClearPending();
  // A downloaded document is downloaded again, with the credential stored for its host.
  if (DocumentSource_ == DocumentOrigin::kDownloaded && URLFlow_) {
    URLFlow_->ShowOpenURL(URLFlow_->URL(), false, false);
    return;
  }
  if (ReloadDocument()) find_bar_.SetText(kept);
}

void TMainForm::AutoReload() {
  AutoReloadAs(!Settings().AutoRefresh.Silent);
}

void TMainForm::AutoReloadAs(bool ask) {
  if (session_.Busy() || !Provider()) return;
  Guard guard(*this);
  const std::string kept = find_bar_.Text();
  bool reload = true;
  if (ask) {
    widgets::MessageDialogRequest request;
    request.title = "Auto Reload";
    request.text = Provider()->FileNames().size() == 1
                       ? "This file has been modified by another application\r\nReload it?"
                       : "A file has been modified by another application\r\nReload it?";
    request.type = widgets::MessageDialogType::kConfirmation;
    request.buttons = widgets::kButtonYes | widgets::kButtonNo;
    ScopedFlag busy = session_.HoldBusy();
    session_.AskStarted();
    const int answer = widgets::RunMessageDialog(Window(), request);
    session_.AskEnded();
    reload = answer == widgets::kResultYes;
  }
  if (View_->Stopped()) return;
  const bool reloaded = reload && ReloadDocument();
  session_.ClearPending();
  // After a reload the find box was emptied: the same search runs again on the new text.
  if (reloaded) find_bar_.SetText(kept);
}

// --- The session -------------------------------------------------------------------------------

void TMainForm::ConnectSession() {
  session_.Later = [this](std::function<void()> fn) { Later(std::move(fn)); };
  session_.DocumentContains = [this](const std::string& path) {
    const core::TVProvider* provider = Provider();
    return provider && provider->Contains(path);
  };
  session_.OnAutoReload = [this](bool ask) { AutoReloadAs(ask); };
}

void TMainForm::FollowUpLoad() {
  if (session_.WatchFailed() && Provider()) {
    // What ran out, and in the tooltip the whole reason with the folder and the setting.
    const watch::WatchStatus& failure = session_.WatchFailure();
    const std::string cause = failure.Cause();
    status_bar_.SetProgressText(AutoRefreshOffText(cause), cause.empty() ? "" : failure.Message());
  }
  session_.FollowUpChangesDuringLoad();
}

void TMainForm::Later(std::function<void()> fn) {
  std::weak_ptr<int> alive = alive_;
  base::PostToMainLoop([this, alive, fn = std::move(fn)] {
    // Gone, or closed and waiting to be freed: nothing more happens in it.
    if (alive.expired() || !View_ || View_->Stopped()) return;
    Guard guard(*this);
    fn();
  });
}

// --- Menus ---------------------------------------------------------------------------------------

void TMainForm::SetRefreshKind(DocumentKind Kind) {
  if (menu_facts_.RefreshKind == Kind) return;
  menu_facts_.RefreshKind = Kind;
  menu_facts_.RefreshKindChanged = true;
  ApplyMenuState();
}

void TMainForm::EnableMenus(bool Enabled) {
  menu_facts_.MenusHeld = !Enabled;
  ApplyMenuState();
  // The items for the node the tree has in focus now, or for the document it shows without one
  // (none without a tree).
  tree::TVViewer* tree = Tree();
  core::Node* node = Enabled && tree ? tree->FocusedNode() : nullptr;
  if (Enabled && !node && ShowsTree()) node = tree->Store().Root();
  ViewerOnFocusChanged(node);
}

void TMainForm::UpdateRecentMenus() {
  for (TMainForm* window : WindowList::Windows()) window->UpdateRecentMenu();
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
  DocumentCounts counts;
  if (const core::TVJSONProvider* json = JsonProvider()) {
    const core::JSONInfoCounters& c = json->Counters();
    counts = {c.KeyCount,    c.ObjectCount,  c.ArrayCount, c.StringCount,
              c.NumberCount, c.BooleanCount, c.NullCount,  c.DocumentCount};
  }
  return app::DocumentStatisticsText(provider != nullptr,
                                     provider && provider->MoreInfoIsAvailable(), counts);
}

}  // namespace app
