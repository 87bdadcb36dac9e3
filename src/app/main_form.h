// TMainForm: the document window. Any number are open at a time; each owns a view controller
// (whose tree control fills the client area once a document is shown), a document session (busy
// guard, folder monitor and auto-refresh: document_session.h), its menu bar, find bar, status bar
// and node-path bar, and the welcome page shown while no document is.
//
// Layout, top to bottom: the menu bar; the find bar (find_bar.h) and a 1-pixel line under it
// (TopSepLabel); the client area, which shows exactly one of the welcome page (AllPanel), the
// tree control and the "Getting data..." label; the node-path bar (node_path_bar.h); the status
// bar (document_status_bar.h). The three bars own their controls: the window packs them, sets
// them and hears back through their callbacks.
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
// by its CommandId (Item) and every command runs by id (RunCommand).
//
// Main thread only. Created with new through CreateMainWindow; freed by its own close (deferred
// release) or by the program at exit.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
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

  // --- Fields ---------------------------------------------------------------------------------
 private:
  TWindowRegistration registration_;  // first member: registered before anything else is built
  DocumentSession session_;
  FindBar find_bar_;
  DocumentStatusBar status_bar_;
  NodePathBar path_bar_;

 public:
  std::string CaptionBase;
  // 0 no document yet, 1 files or folders, 2 clipboard text.
  int32_t RefreshKind = 0;
  // 0 local or none, 1 a URL download is under way, 2 downloaded from a URL.
  int32_t DocumentSource = 0;
  std::unique_ptr<core::TVView> View;
  // The open-from-URL flow (URL client and dialog) of the installed online services; null when
  // there are none.
  std::unique_ptr<UrlFlow> URLFlow;

  // The view's provider; null before the window's first load.
  core::TVProvider* Provider() const;
  // The provider when it reads JSON (the only one that counts statistics); null otherwise.
  const core::TVJSONProvider* JsonProvider() const;
  // The view's tree control as the class this window shows documents with; null before the
  // window's first load. The one place the window learns the control's concrete type.
  tree::TVViewer* Tree() const;

  // --- Components -----------------------------------------------------------------------------
  widgets::MainMenu MainMenu;
  // The menu bar's entry `id` (command_table.h).
  widgets::MainMenuItem* Item(CommandId id) const;
  // Runs command `id` as its menu item does; nothing for an entry without a command.
  void RunCommand(CommandId id);

  // The find bar (find_bar.h) and the line under it.
  FindBar& Finder() { return find_bar_; }
  widgets::Panel TopSepLabel{widgets::PanelLayout::plHorizontal};

  // Welcome page: a fixed layout placed by LayoutWelcome.
  widgets::Panel AllPanel{widgets::PanelLayout::plFixed};
  widgets::Label Main1Label;
  widgets::Label Main2Label;
  widgets::Label Main3Label;
  widgets::Label OpenURLLabel{"Getting data..."};

  // The bars at the bottom: the status bar (document_status_bar.h) and the node-path bar
  // (node_path_bar.h).
  DocumentStatusBar& StatusBar() { return status_bar_; }
  NodePathBar& PathBar() { return path_bar_; }

  // --- Handlers and operations ------------------------------------------------------------------
  void FormCreate();
  void FormShow();
  void FormActivate();
  void FormResize();
  void FormClose(widgets::CloseAction& action);
  void FormDestroy();
  // The window's own shortcuts; true when the key was handled (no menu item runs for it).
  bool FormShortCut(const widgets::ShortCut& key);

  void InitUI();
  void ApplySettings();
  void ShowWelcome();
  void AttachViewer();
  void UpdateCaption();
  void DoViewError(core::TVView* Sender, core::TVViewErrorType AViewErrorType);
  void ApplicationOnActivate();
  void ApplicationOnDeactivate();
  void RestorePlacement();
  // Stores the window's placement in the settings; nothing for a window that was never placed
  // (one ended during its construction, by a forced update), whose bounds are only defaults.
  void SavePlacement();
  void LayoutWelcome();
  // Moves and sizes the window, remembering the bounds until the window system confirms the
  // size (RequestedBounds).
  void PlaceAt(const widgets::Rect& bounds);
  // The bounds last given by PlaceAt until the window system confirms them, then the window's
  // own: a placement made a moment ago is known before it shows.
  widgets::Rect RequestedBounds() const override;
  void LinkLabelMouseEnter(widgets::Label& sender);
  void LinkLabelMouseLeave(widgets::Label& sender);

  // The bars at the bottom.
  void SetStatusBarVisible(bool Show);
  void SetNodePathVisible(bool Show);

  // --- Documents (main_form_open.cc) ------------------------------------------------------------
  // Every load, reload and clipboard open runs between BeginLoad and EndLoad and is refused
  // (false, nothing happens) while another one, or the reload question, is under way in this
  // window, whichever path asks: menu, key, drop, recent item, folder change, hand-over.
  //
  // Opens `names` in this window, each made absolute: one name that is not a folder as a single
  // file (OpenFile), else all of them together as one document. The tree is shown on success,
  // the welcome page (after the view's error dialog) on failure. True when a document is shown.
  bool OpenFiles(const std::vector<std::string>& names);
  // Opens one file: the "File not found" dialog when no regular file is there (the open document
  // stays), else the load; on success the file enters the recent list and is watched.
  bool OpenFile(const std::string& FileName);
  // The clipboard: a list of existing files and folders opens them together, any other text
  // opens as a pasted document (see clipboard_text.h).
  bool LoadFromClipboard();
  // Loads the document's names again (View > Refresh Data and auto-refresh). False when refused
  // or when the window is closing.
  bool ReloadDocument();
  void RefreshDocument();
  // Reloads after a change of the open files, silently or after asking, as the auto-refresh
  // setting says now.
  void AutoReload();
  void BeginLoad();
  void EndLoad();
  void SetRefreshKind(int32_t Kind);
  void EnableFileMenu(bool Enabled);
  void EnableMenus(bool Enabled);
  // The File > Open Recent submenu of this window, newest entry first; of every window.
  void UpdateRecentMenu();
  static void UpdateRecentMenus();
  std::string DocumentStatisticsText() const;
  void FileOpenMiClick();
  void Main2LabelClick();
  void FileOpenDirectoryMiClick();
  void FileOpenURLMiClick();
  void LoadFromClipboardMIClick();
  void FormDropFiles(const std::vector<std::string>& FileNames);
  void OpenRecentItemsOnClick(int Tag);
  // A load, reload, clipboard read or reload question of this window is under way.
  bool Loading() const { return session_.Busy(); }
  // The document session: busy guard, watching and auto-refresh.
  DocumentSession& Session() { return session_; }
  // The window's drop target (tests deliver drops through it).
  widgets::FileDropTarget* DropTarget() const { return drop_target_.get(); }

  // --- Find bar: the view's reports go to it (main_form_commands.cc) ----------------------------
  void ViewOnUpdateFind(core::TVView* ASender, bool AFake);

  // --- Status bar, node path and menu state (main_form_status.cc) --------------------------------
  void ViewOnLoadProgress(int64_t ASize, int64_t ARead);
  void ViewOnScanProgress(core::TVView* ASender, double APercent);
  void ViewOnExportProgress();
  void ViewOnMoreInfo();
  void ViewerOnFocusChanged(core::Node* Node);
  void ActiveControlChanged();

  // --- Commands (main_form_menu.cc) -------------------------------------------------------------
  void FileNewWindowMiClick();
  void FileCloseMiClick();
  // The other commands (main_form_commands.cc).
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

  // The welcome emblem's size at the window's density, and where LayoutWelcome put the texts
  // (for tests): the top of line 1 and of line 2 in the welcome panel.
  int WelcomeLine1Top() const { return line1_top_; }
  int WelcomeLine2Top() const { return line2_top_; }

 private:
  void BuildControls();
  void BuildWelcomePage();
  void BuildMainMenu();
  // The pixels per inch of the monitor that shows the window.
  int PixelsPerInch() const;
  // Sizes the bars and their controls from their design sizes for PixelsPerInch.
  void ScaleDesignSizes();
  // Shows "Getting data..." only while neither the welcome page nor the tree is visible.
  void UpdateOpenURLLabel();
  bool OnKeyPress(GdkEventKey* event);
  // Once the window system confirmed its size, a placement the program chose is fitted with the
  // window manager's frame into the work area (window_placement.h).
  void FitFrameIntoWorkArea();

  GtkWidget* client_area_ = nullptr;  // holds the welcome page, the label and the tree
  GtkWidget* emblem_ = nullptr;       // the welcome emblem (a drawing area in AllPanel)
  std::optional<widgets::Rect> requested_;  // set by PlaceAt until FormResize confirms it
  bool placed_ = false;                     // PlaceAt ran once
  bool fit_frame_ = false;  // RestorePlacement chose the fallback: FitFrameIntoWorkArea fits it
  // The menu bar's entries by id, filled by BuildMainMenu.
  std::array<widgets::MainMenuItem*, kCommandCount> items_{};
  int line1_top_ = 0;
  int line2_top_ = 0;

  // --- Documents, find bar, status bar and commands: their state (main thread) ---------------------
  // Runs `load` (which starts the watching it needs) between BeginLoad and EndLoad, then shows
  // the tree, after running `loaded`, when it succeeded, else the welcome page. Returns whether
  // it succeeded; nullopt when the window was closed meanwhile (nothing more may happen in it).
  std::optional<bool> RunLoad(const std::function<bool()>& load,
                              const std::function<void()>& loaded = {});
  // Wires the find bar's callbacks to the view and the menu (ConnectDocumentHandlers).
  void ConnectFindBar();
  // Wires the view, the bars and the drop target to the handlers above
  // (FormCreate).
  void ConnectDocumentHandlers();
  // Gives the document session what it asks the window: the main loop, the document's files, a
  // reload (FormCreate).
  void ConnectSession();
  // After a load: tells in the status bar when its files could not be watched, and lets the
  // session handle the changes that arrived while it ran.
  void FollowUpLoad();
  void AutoReloadAs(bool ask);
  // Runs `fn` from the main loop later, unless this window is gone by then.
  void Later(std::function<void()> fn);
  // Every copy and export command: the route of `id` (copy_export_commands.h) says what goes
  // where.
  void RunCopyExport(CommandId id);
  void ApplyFindBarView();

  std::unique_ptr<widgets::BusyCursor> load_cursor_;
  std::unique_ptr<widgets::FileDropTarget> drop_target_;
  // Expires with the window, so closures posted by Later know it is gone.
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

// Lets the main loop handle what is pending once (repaints, input), so a window stays live
// while long work runs on the main thread; does nothing without an application object.
void ProcessMessagesOnce();

}  // namespace app
