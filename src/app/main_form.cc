// The main window: controls and layout, creation, the welcome page, the tree's hand-over, the
// caption, placement, activation timing, the error dialog, closing and destruction.
//
// Contents, by caller:
//   construction      BuildControls, FormCreate, ApplySettings, InitUI
//   the form's events FormShow, FormActivate, FormResize, FormClose, FormDestroy, OnKeyPress
//   document states   ShowWelcome, AttachViewer, ShowInClientArea, ShowsTree, UpdateCaption,
//                     DoViewError
//   the program       ApplicationOnActivate, ApplicationOnDeactivate, RestorePlacement,
//                     SavePlacement
//   layout            ScaleDesignSizes, SetStatusBarVisible, SetNodePathVisible
// The menu bar and the commands are in main_form_menu.cc; the welcome page lays itself out
// (welcome_page.h).
#include "app/main_form.h"

#include <gdk/gdkkeysyms.h>

#include "app/command_table.h"
#include "app/form_shortcut.h"
#include "app/main_form_texts.h"
#include "app/model/translation_tools.h"
#include "app/online_services.h"
#include "app/viewer_process.h"
#include "app/window_placement.h"
#include "core/json_provider.h"
#include "core/provider.h"
#include "core/tick_log.h"
#include "tree/viewer.h"
#include "widgets/application.h"
#include "widgets/file_drop.h"
#include "widgets/message_dialog.h"
#include "widgets/screen.h"
#include "widgets/screen_cursor.h"
#include "widgets/theme.h"

namespace app {
namespace {

// The line under the find bar, at 96 pixels per inch: scaled to the density of the window's
// monitor (ScaleDesignSizes).
constexpr int kTopLineHeight = 1;

}  // namespace

void ProcessMessagesOnce() {
  if (widgets::Application* app = widgets::Application::Current()) app->ProcessMessages();
}

// --- Construction ---------------------------------------------------------------------------

TMainForm::TMainForm() : registration_(this) {
  BuildControls();
  FormCreate();
}

TMainForm::~TMainForm() { FormDestroy(); }

void TMainForm::BuildControls() {
  SetCaption("Vantrel JSON Viewer");
  const int ppi = PixelsPerInch();
  const int width = widgets::ScaleToDPI(kDesignWidth, ppi);
  const int height = widgets::ScaleToDPI(kDesignHeight, ppi);
  SetBounds({0, 0, width, height});
  gtk_window_set_default_size(Window(), width, height);

  // Menu bar, then the find bar and its line along the top edge.
  BuildMainMenu();
  gtk_box_pack_start(Client(), MainMenu_.Widget(), FALSE, FALSE, 0);
  gtk_box_pack_start(Client(), find_bar_.Widget(), FALSE, FALSE, 0);
  TopSepLabel_.SetVisible(false);
  gtk_box_pack_start(Client(), TopSepLabel_.Widget(), FALSE, FALSE, 0);

  // The two bars along the bottom edge, the status bar lowest.
  gtk_box_pack_end(Client(), status_bar_.Widget(), FALSE, FALSE, 0);
  gtk_box_pack_end(Client(), path_bar_.Widget(), FALSE, FALSE, 0);

  // The client area: the welcome page, "Getting data..." and (later) the view's tree control.
  client_area_ = gtk_vbox_new(FALSE, 0);
  gtk_box_pack_start(Client(), client_area_, TRUE, TRUE, 0);
  gtk_widget_show(client_area_);
  gtk_box_pack_start(GTK_BOX(client_area_), welcome_.Widget(), TRUE, TRUE, 0);
  OpenURLLabel_.SetFontColor(kWelcomeTextColor);
  gtk_misc_set_alignment(GTK_MISC(OpenURLLabel_.LabelWidget()), 0.5f, 0.5f);
  gtk_box_pack_start(GTK_BOX(client_area_), OpenURLLabel_.Widget(), TRUE, TRUE, 0);
  ShowInClientArea(ClientContent::kWelcome);
  ScaleDesignSizes();

  // The form's events.
  OnShow = [this] { FormShow(); };
  OnActivate = [this] { FormActivate(); };
  OnResize = [this] { FormResize(); };
  OnClose = [this](widgets::CloseAction& action) { FormClose(action); };
  ConnectGuarded<gboolean(GtkWidget*, GdkEventKey*)>(
      Window(), "key-press-event",
      [this](GtkWidget*, GdkEventKey* e) -> gboolean { return OnKeyPress(e); });
}

void TMainForm::FormCreate() {
  // The folder monitor is the document session's; its reports reach the window through the
  // session's callbacks (ConnectSession).
  ConnectSession();
  // The settings, and the update decision on the stored answer.
  ApplySettings();
  // The view, hosting its tree control in the client area.
  View_ = std::make_unique<core::TVView>(client_area_);
  View_->ViewMode = core::TVViewMode::vvmNameValue;
  // Search batches and statistics arrive from the main loop and may expand the tree (nested
  // loops in which this window can be closed): they run holding the window.
  View_->CallbackScope = [this](const std::function<void()>& fn) {
    Guard guard(*this);
    fn();
  };
  View_->ReadClipboardText = [](std::string& text) {
    gchar* t = gtk_clipboard_wait_for_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD));
    if (!t) return false;
    text = t;
    g_free(t);
    return true;
  };
  // The view's events, the find bar, the bars, the welcome page's link, the drop target and the
  // focus rule of the Copy Selection items (main_form_commands.cc).
  ConnectDocumentHandlers();
  // The welcome page with its texts and the menu captions.
  ShowWelcome();
  InitUI();
  // The URL client, which reads the stored credentials again.
  URLFlow_ = Online().CreateUrlFlow(*this);
  // The view's errors become dialogs.
  View_->OnError = [this](core::TVView* sender, core::TVViewErrorType kind) {
    DoViewError(sender, kind);
  };
}

void TMainForm::ApplySettings() {
  TVantrelViewerSettings& settings = Settings();
  settings.Load();
  SetStatusBarVisible(settings.View.StatusBar);
  SetNodePathVisible(settings.View.NodePathStatusBar);
  // A new installation ID, and Logging 0 read as 1.
  settings.ApplyWindowCreationRules();
  UpdateRecentMenus();
  // The update decision on the stored answer (may show a dialog, or end the program).
  Online().CheckVersion();
}

void TMainForm::InitUI() {
  using namespace vantrelviewertranslationtools;
  // The caption, and the welcome texts (the link's cursor and click are the page's own).
  CaptionBase = TextOr(MainFormCaption2Str, "Vantrel JSON Viewer");
  UpdateCaption();
  welcome_.SetTexts(TextOr(MainFormLabel1Str, "Welcome to Vantrel JSON Viewer."),
                    TextOr(MainFormLabel2Str, "Open"),
                    TextOr(MainFormLabel3Str, ", paste or drag and drop .json file here."));
  // The captions of the bars' View menu items.
  SetStatusBarVisible(status_bar_.Visible());
  SetNodePathVisible(path_bar_.Visible());
  // The menu captions; the hidden menu.
  for (const Command& e : CommandTable())
    if (e.Text && !e.CaptionByState) Item(e.Id)->SetCaption(TextOr(*e.Text, e.Caption));
  Item(CommandId::kFileMacMi)->SetVisible(false);
  // The arrow buttons' hints.
  find_bar_.SetArrowHints();
  // The line under the find bar in the tree lines' colour.
  TopSepLabel_.SetColor(
      Settings().Style.Colors.Get(core::TreeColor::kTreeLines, widgets::IsDarkTheme()));
  // A selection is never exported as CSV.
  Item(CommandId::kSepMi2)->SetVisible(false);
  Item(CommandId::kFileExportSelectionAsCsvMi)->SetVisible(false);
  TopSepLabel_.SetVisible(true);
  // The welcome lines for the page's size now.
  welcome_.LayoutWelcome();
}

// --- The form's events ----------------------------------------------------------------------

void TMainForm::FormShow() {
  // The controls were built at construction; their sizes follow the monitor that
  // shows the window.
  RestorePlacement();
  ScaleDesignSizes();
}

void TMainForm::FormActivate() {
  if (ViewerProcess* p = ViewerProcess::Current()) {
    p->SetActivationTarget(this);
    p->SetTitle(Caption());
  }
}

void TMainForm::FormResize() {
  // The window system confirmed the size PlaceAt asked for: from now on it knows best.
  const widgets::Rect now = Bounds();
  if (requested_ && now.width == requested_->width && now.height == requested_->height) {
    requested_.reset();
    FitFrameIntoWorkArea();
  }
  status_bar_.LayoutStatusPanels();
  welcome_.LayoutWelcome();
}

void TMainForm::FormClose(widgets::CloseAction& action) {
  // Stops the view's loads, search and statistics, and a download under way.
  View_->SetStopped(true);
  if (DocumentSource_ == DocumentOrigin::kDownloading && URLFlow_) URLFlow_->CancelURL();
  // The window is freed once closed, and leaves the window list now.
  action = widgets::CloseAction::kFree;
  registration_.Remove();
  // Another window goes on.
  if (WindowList::Count() > 0) return;
  // The last window: the window list lives on, empty, for the whole process.
  SavePlacement();
  core::SaveTickLog(Settings().Logging == 1, false);
  widgets::Application* application = widgets::Application::Current();
  if (!application) return;
  application->ProcessMessages();
  application->Terminate();
}

void TMainForm::FormDestroy() {
  // The URL client first: a transfer still running is aborted and detached from this window.
  URLFlow_.reset();
  session_.Close();
  ApplicationOnDeactivate();
  if (ViewerProcess* p = ViewerProcess::Current())
    if (p->ActivationTarget() == this) p->SetActivationTarget(nullptr);
  core::DropTicks(this);
  // The view frees its provider and its tree control.
  View_.reset();
}

bool TMainForm::OnKeyPress(GdkEventKey* event) {
  const widgets::ShortCut key = widgets::ShortCutFromKeyEvent(event);
  if (FormShortCut(key)) return true;
  return MainMenu_.DispatchShortCut(key);
}

bool TMainForm::FormShortCut(const widgets::ShortCut& key) {
  FormShortCutState state;
  find_bar_.ReadShortCutState(state);
  widgets::MainMenuItem* clipboard = Item(CommandId::kFileOpenFromClipboardMI);
  state.ClipboardItemHasShortCut = !clipboard->GetShortCut().empty();
  const FormShortCutDecision d = DecideFormShortCut(key, state);
  // The clipboard open is the Open Clipboard command's; the other actions are the find bar's.
  if (d.Action == FormShortCutAction::kLoadFromClipboard) clipboard->Click();
  else
    find_bar_.RunShortCut(d.Action);
  return d.Handled;
}

// --- Document states ------------------------------------------------------------------------

core::TVProvider* TMainForm::Provider() const { return View_ ? View_->Provider() : nullptr; }
const core::TVJSONProvider* TMainForm::JsonProvider() const {
  return dynamic_cast<const core::TVJSONProvider*>(Provider());
}
tree::TVViewer* TMainForm::Tree() const {
  // The view makes its control from the class registered for the format; every class the
  // program registers derives from TVViewer.
  return View_ ? dynamic_cast<tree::TVViewer*>(View_->Viewer()) : nullptr;
}

void TMainForm::ShowWelcome() {
  // The bars emptied, the document's items off, the document closed.
  status_bar_.Reset();
  ViewerOnFocusChanged(nullptr);
  View_->Close();
  find_bar_.Reset();
  // The caption without a document; no folder watched, no reload waiting.
  UpdateCaption();
  session_.StopWatching();
  find_bar_.SetVisible(true);
  find_bar_.SetOptionsEnabled(false);
  session_.ClearPending();
  ShowInClientArea(ClientContent::kWelcome);
}

void TMainForm::ShowInClientArea(ClientContent content) {
  if (tree::TVViewer* tree = Tree()) {
    if (content == ClientContent::kTree) gtk_widget_show(tree->Widget());
    else gtk_widget_hide(tree->Widget());
  }
  welcome_.SetVisible(content == ClientContent::kWelcome);
  OpenURLLabel_.SetVisible(content == ClientContent::kGettingData);
}

bool TMainForm::ShowsTree() const {
  const tree::TVViewer* tree = Tree();
  return tree != nullptr && gtk_widget_get_visible(tree->Widget());
}

void TMainForm::AttachViewer() {
  tree::TVViewer* tree = Tree();
  if (!tree) return;
  // The window enabled (a download's dialog may have disabled it), the tree shown with the
  // keyboard focus; its focus changes decide the menu from now on.
  gtk_widget_set_sensitive(GTK_WIDGET(Window()), TRUE);
  ShowInClientArea(ClientContent::kTree);
  gtk_widget_grab_focus(tree->Area());
  tree->OnFocusChanged = [this](core::Node* node) { ViewerOnFocusChanged(node); };
  core::Node* root = tree->Store().Root();
  ViewerOnFocusChanged(root->FirstChild() ? root->FirstChild() : root);
  // The colours of the settings' Style section.
  tree->Colors = Settings().Style.Colors;
  tree->Repaint();
  // The find bar takes searches.
  find_bar_.SetVisible(true);
  find_bar_.SetOptionsEnabled(true);
  find_bar_.SetEditEnabled(true);
  // The tree control draws no border of its own.
}

void TMainForm::UpdateCaption() {
  const core::TVProvider* provider = Provider();
  const std::vector<std::string>* names =
      provider && !provider->Invalid() ? &provider->FileNames() : nullptr;
  SetCaption(MainFormCaption(CaptionBase, names));
  if (ViewerProcess* p = ViewerProcess::Current()) p->SetTitle(Caption());
}

void TMainForm::DoViewError(core::TVView*, core::TVViewErrorType AViewErrorType) {
  Guard guard(*this);
  // The reason the provider knows (the system's, or where the text went wrong) opens the text.
  const core::TVProvider* provider = Provider();
  std::string detail;
  if (provider) {
    const bool copy_or_export = AViewErrorType == core::TVViewErrorType::vveCopyToClipBoard ||
                                AViewErrorType == core::TVViewErrorType::vveExportToFile;
    detail = copy_or_export ? provider->LastExportError() : provider->LastLoadError();
  }
  const std::string text = ViewErrorMessage(AViewErrorType, detail);
  // Each window times its own dialog: two dialogs open at once keep two timers.
  core::StartTick("Error", this);
  widgets::MessageDialogRequest request;
  request.title = std::string(kErrorTitle);
  request.text = text;
  request.type = widgets::MessageDialogType::kError;
  request.buttons = widgets::kButtonOk;
  widgets::RunMessageDialog(Window(), request);
  core::LogTick("Error", {{"Message", text}}, this);
}

// --- The program ----------------------------------------------------------------------------

void TMainForm::ApplicationOnActivate() {
  if (!Provider()) return;
  core::StartTick("Active");
  // A reload that waited for this activation, from the main loop.
  if (session_.PendingRefresh()) Later([this] { session_.Activated(); });
}

void TMainForm::ApplicationOnDeactivate() {
  if (Provider()) core::LogTick("Active");
}

void TMainForm::RestorePlacement() {
  TVantrelViewerSettings& settings = Settings();
  const bool read = settings.Load();
  const widgets::Rect stored{settings.Window.Left, settings.Window.Top, settings.Window.Width,
                             settings.Window.Height};
  const std::vector<PlacementMonitor> monitors = PlacementMonitors();
  PlaceAt(RestoredPlacement(stored, !read, monitors));
  fit_frame_ = !PlacementIsOwn(stored, monitors);
}

void TMainForm::FitFrameIntoWorkArea() {
  if (!fit_frame_) return;
  fit_frame_ = false;
  GdkWindow* window = GTK_WIDGET(Window())->window;
  if (!window) return;
  // The size is confirmed, so the frame around it is the one the window manager made for it.
  GdkRectangle frame;
  gdk_window_get_frame_extents(window, &frame);
  int width = 0, height = 0;
  gdk_drawable_get_size(window, &width, &height);
  const std::vector<PlacementMonitor> monitors = PlacementMonitors();
  if (monitors.empty()) return;
  const int i = MonitorIndexAt(monitors, frame.x, frame.y);
  const widgets::Rect placed = RequestedBounds();
  const widgets::Rect fitted = app::FitFrameIntoWorkArea(
      placed, frame.width - width, frame.height - height, monitors[i >= 0 ? i : 0].WorkArea);
  if (fitted != placed) PlaceAt(fitted);
}

void TMainForm::PlaceAt(const widgets::Rect& bounds) {
  SetBounds(bounds);
  requested_ = bounds;
  placed_ = true;
}

widgets::Rect TMainForm::RequestedBounds() const {
  const widgets::Rect now = Bounds();
  // Until the window system confirms the size (FormResize), the request stands.
  return requested_ ? *requested_ : now;
}

void TMainForm::SavePlacement() {
  if (!placed_) return;
  TVantrelViewerSettings& settings = Settings();
  const widgets::Rect r = Bounds();
  settings.Window.Left = r.left;
  settings.Window.Top = r.top;
  settings.Window.Width = r.width;
  settings.Window.Height = r.height;
  TWindowState state = TWindowState::wsNormal;
  if (GdkWindow* w = GTK_WIDGET(Window())->window) {
    const GdkWindowState s = gdk_window_get_state(w);
    if (s & GDK_WINDOW_STATE_FULLSCREEN)
      state = TWindowState::wsFullScreen;
    else if (s & GDK_WINDOW_STATE_MAXIMIZED)
      state = TWindowState::wsMaximized;
    else if (s & GDK_WINDOW_STATE_ICONIFIED)
      state = TWindowState::wsMinimized;
  }
  settings.Window.WindowState = state;
  settings.Save();
}

// --- Layout ---------------------------------------------------------------------------------

void TMainForm::SetStatusBarVisible(bool Show) {
  using namespace vantrelviewertranslationtools;
  status_bar_.SetVisible(Show);
  Item(CommandId::kViewShowHideStatusBarMi)
      ->SetCaption(Show ? TextOr(MainMenuViewHideStatusBarMiStr, "Hide Status Bar")
                        : TextOr(MainMenuViewShowStatusBarMiStr, "Show Status Bar"));
  welcome_.LayoutWelcome();
}

void TMainForm::SetNodePathVisible(bool Show) {
  using namespace vantrelviewertranslationtools;
  path_bar_.SetVisible(Show);
  Item(CommandId::kViewShowHideNodePathMi)
      ->SetCaption(Show ? TextOr(MainMenuViewHideNodePathMiStr, "Hide Node Path")
                        : TextOr(MainMenuViewShowNodePathMiStr, "Show Node Path"));
  welcome_.LayoutWelcome();
}

int TMainForm::PixelsPerInch() const {
  return widgets::MonitorOfWidget(GTK_WIDGET(Window())).pixels_per_inch;
}

void TMainForm::ScaleDesignSizes() {
  const int ppi = PixelsPerInch();
  const auto scaled = [ppi](int design) { return widgets::ScaleToDPI(design, ppi); };
  SetMinSize(scaled(kMinSize), scaled(kMinSize));
  find_bar_.Scale(scaled, ppi == 96);
  TopSepLabel_.SetSizeRequest(-1, scaled(kTopLineHeight));
  // The bars at the bottom.
  status_bar_.Scale(scaled);
  path_bar_.Scale(scaled);
  welcome_.LayoutWelcome();
}

}  // namespace app
