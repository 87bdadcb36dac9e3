// TMainForm: the document window. Any number are open at a time; each owns a view controller
// (whose tree control fills the client area once a document is shown), a document session (busy
// guard, folder monitor and auto-refresh: document_session.h), its menu bar, find bar, status bar
// and node-path bar, and the welcome page shown while no document is.
//
// Layout, top to bottom: the menu bar; the find bar (find_bar.h) and a 1-pixel line under it
// (TopSepLabel); the client area, which shows exactly one of the welcome page (welcome_page.h),
// the tree control and the "Getting data..." label, as ShowInClientArea chooses; the node-path bar
// (node_path_bar.h); the status bar (document_status_bar.h). The bars and the welcome page own
// their controls: the window packs them, sets them and hears back through their callbacks.
//
// Lifecycle: the constructor registers the window in the window list before anything else,
// builds the controls and runs FormCreate. Showing runs FormShow (placement from the settings);
// closing runs FormClose, which stops the view, leaves the window list and, for the last window,
// saves and ends the program; the window then releases itself and its destructor runs
// FormDestroy. Windows still open when the program ends are destroyed by the program.
//
// Keys: every key press first meets FormShortCut (the find bar's keys), then the menu's
// shortcuts (see widgets/main_menu.h), then the focused control.
//
// Commands: the menu bar is built from the command table (command_table.h); every item is found
// by its CommandId (Item) and every command runs by id (RunCommand); the handlers are private.
// Which commands are enabled is computed in one place from the facts the window keeps
// (menu_state.h, ApplyMenuState): its loads, the URL flow, the search and the tree's focus change
// only the facts.
//
// Main thread only. Created with new through CreateMainWindow; freed by its own close (deferred
// release) or by the program at exit.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/model/translation_tools.h"
#include "app/document_session.h"
#include "app/document_status_bar.h"
#include "app/find_bar.h"
#include "app/node_path_bar.h"
#include "app/online_services.h"
#include "app/rules/command_id.h"
#include "app/rules/document_kind.h"
#include "app/rules/menu_state.h"
#include "app/welcome_page.h"
#include "app/window_list.h"
#include "core/types.h"
#include "core/view.h"
#include "widgets/form.h"
#include "widgets/label.h"
#include "widgets/main_menu.h"
#include "widgets/panel.h"

namespace core {
class TVProvider;
class TVJSONProvider;
class Node;
}  // namespace core

namespace tree {
class TVViewer;
}  // namespace tree

namespace widgets {
class BusyCursor;
class FileDropTarget;
}  // namespace widgets

namespace app {

struct Command;
std::span<const Command> CommandTable();

// What a window's client area shows: exactly one of these at a time (ShowInClientArea).
enum class ClientContent {
  kWelcome,      // the welcome page
  kGettingData,  // the "Getting data..." label, while a download runs
  kTree,         // the document's tree control
  kNothing,      // nothing, while a load reads (the view makes its tree control at the first)
};

class TMainForm : public widgets::Form {
 public:
  // Design size of the form and its smallest size, at 96 pixels per inch.
  static constexpr int kDesignWidth = 608;
  static constexpr int kDesignHeight = 470;
  static constexpr int kMinSize = 400;

  // Registers the window, builds its controls, then FormCreate. Needs the process-wide objects
  // (viewer_process.h).
  TMainForm();
  // FormDestroy, then the controls and the window go.
  ~TMainForm() override;

  // --- The document ---------------------------------------------------------------------------
  // The view controller; there from construction until destruction.
  core::TVView* View() const { return View_.get(); }
  // The view's provider; null before the window's first load.
  core::TVProvider* Provider() const;
  // The provider when it reads JSON (the only one that counts statistics); null otherwise.
  const core::TVJSONProvider* JsonProvider() const;
  // The view's tree control as the class this window shows documents with; null before the
  // window's first load. The one place the window learns the control's concrete type.
  tree::TVViewer* Tree() const;
  // What the document is, for Refresh Data (set by the open operations).
  DocumentKind RefreshKind() const { return menu_facts_.RefreshKind; }
  // Where the document came from. The URL flow sets it as its download goes; every caller of
  // OpenFile sets it first.
  DocumentOrigin DocumentSource() const { return DocumentSource_; }
  void SetDocumentSource(DocumentOrigin source) { DocumentSource_ = source; }
  // The open-from-URL flow (URL client and dialog) of the installed online services; null when
  // there are none.
  UrlFlow* URLFlow() const { return URLFlow_.get(); }

  // --- Opening documents (main_form_open.cc) ----------------------------------------------------
  // Every load, reload and clipboard open runs between BeginLoad and EndLoad and is refused
  // (false, nothing happens) while another one, or the reload question, is under way in this
  // window, whichever path asks: menu, key, drop, recent item, folder change, hand-over.
  //
  // Opens `names` in this window, each made absolute: one name that is not a folder as a single
  // file (OpenFile), else all of them together as one document. The tree is shown on success,
  // the welcome page (after the view's error dialog) on failure. True when a document is shown.
  bool OpenFiles(const std::vector<std::string>& names);
  // Opens one file: the "File not found" dialog when no regular file is there (the open document
  // stays), else the load; on success the file enters the recent list and is watched. The caller
  // sets DocumentSource first.
  bool OpenFile(const std::string& FileName);
  // The clipboard: a list of existing files and folders opens them together, any other text
  // opens as a pasted document (see clipboard_text.h).
  bool LoadFromClipboard();
  // Loads the document's names again (View > Refresh Data and auto-refresh). False when refused
  // or when the window is closing.
  bool ReloadDocument();
  // A load, reload, clipboard read or reload question of this window is under way.
  bool Loading() const { return session_.Busy(); }
  // The document session: busy guard, watching and auto-refresh.
  DocumentSession& Session() { return session_; }
  // The window's drop target (tests deliver drops through it).
  widgets::FileDropTarget* DropTarget() const { return drop_target_.get(); }

  // --- Commands (main_form_menu.cc) -------------------------------------------------------------
  // The menu bar's entry `id` (command_table.h).
  widgets::MainMenuItem* Item(CommandId id) const;
  // Runs command `id` as its menu item does, enabled or not; nothing for an entry without a
  // command.
  void RunCommand(CommandId id);

  // --- The client area and the menus, as the URL flow drives them ------------------------------
  // Resets the window to the welcome page: the document closed, the bars emptied, the watching
  // stopped.
  void ShowWelcome();
  // Shows `content` in the client area and hides the rest. The one place that decides what it
  // shows; nothing else shows or hides the welcome page, the label or the tree.
  void ShowInClientArea(ClientContent content);
  // The tree control is there and shown (also while the first load fills it).
  bool ShowsTree() const;
  // Holds (false) or lets go (true) the menus and drops, as a load does, then takes the
  // document's items over from the tree's focused node again (none while held).
  void EnableMenus(bool Enabled);

  // --- For the program, the window list and the message pass ----------------------------------
  // The application became active or inactive while this window was the last one activated.
  void ApplicationOnActivate();
  void ApplicationOnDeactivate();
  // Stores the window's placement in the settings; nothing for a window that was never placed
  // (one ended during its construction, by a forced update), whose bounds are only defaults.
  void SavePlacement();
  // Moves and sizes the window, remembering the bounds until the window system confirms the
  // size (RequestedBounds).
  void PlaceAt(const widgets::Rect& bounds);
  // The bounds last given by PlaceAt until the window system confirms them, then the window's
  // own: a placement made a moment ago is known before it shows.
  widgets::Rect RequestedBounds() const override;
  // Rebuilds the File > Open Recent submenu of every window from the settings' recent list.
  static void UpdateRecentMenus();
  // The bars at the bottom, shown or hidden, with their View menu captions.
  void SetStatusBarVisible(bool Show);
  void SetNodePathVisible(bool Show);

  // --- The window's parts
  // ------------------------------------------------------------------------- The find bar
  // (find_bar.h), the status bar (document_status_bar.h) and the node-path bar (node_path_bar.h).
  FindBar& Finder() { return find_bar_; }
  DocumentStatusBar& StatusBar() { return status_bar_; }
  NodePathBar& PathBar() { return path_bar_; }
  // For tests: the menu bar, the welcome page, the line under the find bar and the "Getting
  // data..." label.
  widgets::MainMenu& MainMenu() { return MainMenu_; }
  WelcomePage& Welcome() { return welcome_; }
  widgets::Panel& TopSepLabel() { return TopSepLabel_; }
  widgets::Label& OpenURLLabel() { return OpenURLLabel_; }

 private:
  // The command table names the handlers below.
  friend std::span<const Command> CommandTable();
  class LoadBracket;

  // --- Construction and the form's events (main_form.cc) ----------------------------------------
  void BuildControls();
  void BuildMainMenu();
  void FormCreate();
  void FormShow();
  void FormActivate();
  void FormResize();
  void FormClose(widgets::CloseAction& action);
  void FormDestroy();
  // The window's own shortcuts; true when the key was handled (no menu item runs for it).
  bool FormShortCut(const widgets::ShortCut& key);
  bool OnKeyPress(GdkEventKey* event);
  void InitUI();
  void ApplySettings();
  void AttachViewer();
  void UpdateCaption();
  void DoViewError(core::TVView* Sender, core::TVViewErrorType AViewErrorType);
  void RestorePlacement();
  // Once the window system confirmed its size, a placement the program chose is fitted with the
  // window manager's frame into the work area (window_placement.h).
  void FitFrameIntoWorkArea();
  // The pixels per inch of the monitor that shows the window.
  int PixelsPerInch() const;
  // Sizes the bars and their controls from their design sizes for PixelsPerInch.
  void ScaleDesignSizes();

  // --- Documents (main_form_open.cc)
  // --------------------------------------------------------------
  void FileOpenMiClick();
  void Main2LabelClick();
  void FileOpenDirectoryMiClick();
  void FileOpenURLMiClick();
  void LoadFromClipboardMIClick();
  void FormDropFiles(const std::vector<std::string>& FileNames);
  void OpenRecentItemsOnClick(int Tag);
  // Runs `load` (which starts the watching it needs) between BeginLoad and EndLoad, then shows
  // the tree, after running `loaded`, when it succeeded, else the welcome page. Returns whether
  // it succeeded; nullopt when the window was closed meanwhile (nothing more may happen in it).
  std::optional<bool> RunLoad(const std::function<bool()>& load,
                              const std::function<void()>& loaded = {});
  void BeginLoad();
  void EndLoad();
  // After a load: tells in the status bar when its files could not be watched, and lets the
  // session handle the changes that arrived while it ran.
  void FollowUpLoad();
  void RefreshDocument();
  // Reloads after a change of the open files, silently or after asking, as the auto-refresh
  // setting says now.
  void AutoReload();
  void AutoReloadAs(bool ask);
  // Gives the document session what it asks the window: the main loop, the document's files, a
  // reload (FormCreate).
  void ConnectSession();
  // Runs `fn` from the main loop later, unless this window is gone by then.
  void Later(std::function<void()> fn);
  void SetRefreshKind(DocumentKind Kind);
  // The File > Open Recent submenu of this window, newest entry first.
  void UpdateRecentMenu();
  std::string DocumentStatisticsText() const;

  // --- Status bar, node path and menu state (main_form_status.cc)
  // ---------------------------------
  void ViewOnLoadProgress(int64_t ASize, int64_t ARead);
  void ViewOnScanProgress(core::TVView* ASender, double APercent);
  void ViewOnExportProgress();
  void ViewOnMoreInfo();
  void ViewerOnFocusChanged(core::Node* Node);
  void ActiveControlChanged();
  // Computes every command's state from menu_facts_ (menu_state.h) and applies it to the menu
  // bar and the drop target: the one place either is enabled or disabled.
  void ApplyMenuState();

  // --- Commands, the find bar and the wiring (main_form_commands.cc, main_form_menu.cc) ----------
  // Wires the view, the bars, the welcome page and the drop target to the handlers here
  // (FormCreate).
  void ConnectDocumentHandlers();
  // Wires the find bar's callbacks to the view and the menu (ConnectDocumentHandlers).
  void ConnectFindBar();
  void ViewOnUpdateFind(core::TVView* ASender, bool AFake);
  void ApplyFindBarView();
  // Every copy and export command: the route of `id` (copy_export_commands.h) says what goes
  // where.
  void RunCopyExport(CommandId id);
  void FileNewWindowMiClick();
  void FileCloseMiClick();
  void EditFindMiClick();
  void EditFindNextMiClick();
  void EditFindPrevMiClick();
  void EditCopySelectionNameMiClick();
  void CopySelectionPathMIClick();
  void ViewShowHideStatusBarMiClick();
  void ViewShowHideNodePathMiClick();
  void ViewRefreshDataMiClick();
  void ViewExpandAllMiClick();
  void ViewExpandNextLevelMiClick();
  void ViewCollapseAllMiClick();
  void ViewCollapseCurrentLevelMiClick();
  void HelpCheckForUpdateMiClick();
  void HelpUpdateAvailableMiClick();
  void HelpReleaseNotesMiClick();
  void HelpContactSupportMiClick();
  void HelpTwitterMiClick();
  void HelpLegalMiClick();
  // Help > About and the hidden menu's About item.
  void HelpAboutMiClick();
  // Edit > Preference and the hidden menu's Preferences item.
  void EditPreferenceMiClick();

  // --- Fields ---------------------------------------------------------------------------------
  // Constant after construction.
  WindowRegistration registration_;  // first member: registered before anything else is built
  DocumentSession session_;
  FindBar find_bar_;
  DocumentStatusBar status_bar_;
  NodePathBar path_bar_;
  WelcomePage welcome_;
  widgets::MainMenu MainMenu_;
  widgets::Panel TopSepLabel_{widgets::PanelLayout::kHorizontal};
  widgets::Label OpenURLLabel_{"Getting data..."};
  GtkWidget* client_area_ = nullptr;  // holds the welcome page, the label and the tree
  // The menu bar's entries by id, filled by BuildMainMenu.
  std::array<widgets::MainMenuItem*, kCommandCount> items_{};
  std::unique_ptr<core::TVView> View_;
  std::unique_ptr<UrlFlow> URLFlow_;
  std::unique_ptr<widgets::FileDropTarget> drop_target_;
  // Expires with the window, so closures posted by Later know it is gone.
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);

  // Main thread: the window's state.
  std::string CaptionBase;
  DocumentOrigin DocumentSource_ = DocumentOrigin::kLocal;
  // The provider's names are those of a download (set as each open starts): a private file of
  // the cache folder, which the choosers never start in.
  bool names_of_download_ = false;
  // That download's document was closed (by a failed download, or another one under way) and
  // nothing has loaded since: the caption drops its name, as a window without it shows.
  bool download_closed_ = false;
  // What every command's state is computed from; the document's RefreshKind is among them.
  MenuStateFacts menu_facts_;
  std::unique_ptr<widgets::BusyCursor> load_cursor_;
  std::optional<widgets::Rect> requested_;  // set by PlaceAt until FormResize confirms it
  bool placed_ = false;                     // PlaceAt ran once
  bool fit_frame_ = false;  // RestorePlacement chose the fallback: FitFrameIntoWorkArea fits it
};

// Lets the main loop handle what is pending once (repaints, input), so a window stays live
// while long work runs on the main thread; does nothing without an application object.
void ProcessMessagesOnce();

}  // namespace app
