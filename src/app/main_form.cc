// The main window: controls and layout, creation, the welcome page, the tree's hand-over, the
// caption, placement, activation timing, the error dialog, closing and destruction.
//
// Contents, by caller:
//   construction      BuildControls, BuildWelcomePage, FormCreate,
//                     ApplySettings, InitUI
//   the form's events FormShow, FormActivate, FormResize, FormClose, FormDestroy, OnKeyPress
//   document states   ShowWelcome, AttachViewer, UpdateCaption, OpenFiles, DoViewError
//   the program       ApplicationOnActivate, ApplicationOnDeactivate, RestorePlacement,
//                     SavePlacement
//   layout            ScaleDesignSizes, LayoutWelcome, UpdateOpenURLLabel,
//                     SetStatusBarVisible, SetNodePathVisible
// The menu bar and the commands are in main_form_menu.cc.
#include "app/main_form.h"

#include <gdk/gdkkeysyms.h>

#include <algorithm>

#include "app/artwork.h"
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

// Grey of the welcome texts and the "Getting data..." label.
constexpr widgets::TColor kWelcomeTextColor = widgets::RGBToColor(0x80, 0x80, 0x80);
// Sizes from the form's design, at 96 pixels per inch: each is scaled to the density of the
// window's monitor (ScaleDesignSizes).
// The line under the find bar.
constexpr int kTopLineHeight = 1;
// The welcome emblem, and the gap between it and the first line.
constexpr int kEmblemSize = 96;
constexpr int kEmblemGap = 16;
// What the welcome lines' panels add to their labels' heights.
constexpr int kWelcomeLineGap = 2;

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
  gtk_box_pack_start(Client(), MainMenu.Widget(), FALSE, FALSE, 0);
  gtk_box_pack_start(Client(), find_bar_.Widget(), FALSE, FALSE, 0);
  TopSepLabel.SetVisible(false);
  gtk_box_pack_start(Client(), TopSepLabel.Widget(), FALSE, FALSE, 0);

  // The two bars along the bottom edge, the status bar lowest.
  gtk_box_pack_end(Client(), status_bar_.Widget(), FALSE, FALSE, 0);
  gtk_box_pack_end(Client(), path_bar_.Widget(), FALSE, FALSE, 0);

  // The client area: the welcome page, "Getting data..." and (later) the view's tree control.
  client_area_ = gtk_vbox_new(FALSE, 0);
  gtk_box_pack_start(Client(), client_area_, TRUE, TRUE, 0);
  gtk_widget_show(client_area_);
  BuildWelcomePage();
  gtk_box_pack_start(GTK_BOX(client_area_), AllPanel.Widget(), TRUE, TRUE, 0);
  OpenURLLabel.SetFontColor(kWelcomeTextColor);
  gtk_misc_set_alignment(GTK_MISC(OpenURLLabel.LabelWidget()), 0.5f, 0.5f);
  gtk_box_pack_start(GTK_BOX(client_area_), OpenURLLabel.Widget(), TRUE, TRUE, 0);
  UpdateOpenURLLabel();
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

void TMainForm::BuildWelcomePage() {
  const widgets::TColor window_color = widgets::SystemThemeColors().window;
  AllPanel.SetColor(window_color);

  // The emblem above the welcome lines.
  emblem_ = gtk_drawing_area_new();
  const GdkColor background = widgets::ColorToGdk(window_color);
  gtk_widget_modify_bg(emblem_, GTK_STATE_NORMAL, &background);
  ConnectGuarded<gboolean(GtkWidget*, GdkEventExpose*)>(
      emblem_, "expose-event", [](GtkWidget* w, GdkEventExpose*) -> gboolean {
        cairo_t* cr = gdk_cairo_create(w->window);
        DrawEmblem(cr, 0, 0, std::min(w->allocation.width, w->allocation.height),
                   widgets::IsDarkTheme());
        cairo_destroy(cr);
        return TRUE;
      });
  AllPanel.Put(emblem_, 0, 0);
  gtk_widget_show(emblem_);

  for (widgets::Label* label : {&Main1Label, &Main2Label, &Main3Label}) {
    label->SetColor(window_color);
    label->SetFontColor(kWelcomeTextColor);
    AllPanel.Put(label->Widget(), 0, 0);
  }
  // Line 2 starts with a link.
  Main2Label.SetFontStyle(true, true);
  // While a dialog disables the window (Open URL) the page keeps its own colours, as the tree
  // does: the theme's grey would leave the emblem on a square of the window colour.
  for (GtkWidget* w :
       {AllPanel.Widget(), emblem_, Main1Label.Widget(), Main2Label.Widget(), Main3Label.Widget()})
    gtk_widget_modify_bg(w, GTK_STATE_INSENSITIVE, &background);
  // Moving the welcome lines relayouts the panel: do it when the panel gets its size.
  ConnectGuarded<void(GtkWidget*, GtkAllocation*)>(
      AllPanel.Widget(), "size-allocate",
      [this](GtkWidget*, GtkAllocation*) { LayoutWelcome(); }, true);
}

void TMainForm::FormCreate() {
  // 1. The folder monitor is the document session's; its reports reach the window through the
  // session's callbacks (ConnectSession).
  ConnectSession();
  // 2.
  ApplySettings();
  // 3. The view, hosting its tree control in the client area.
  View = std::make_unique<core::TVView>(client_area_);
  View->ViewMode = core::TVViewMode::vvmNameValue;
  // Search batches and statistics arrive from the main loop and may expand the tree (nested
  // loops in which this window can be closed): they run holding the window.
  View->CallbackScope = [this](const std::function<void()>& fn) {
    Guard guard(*this);
    fn();
  };
  View->ReadClipboardText = [](std::string& text) {
    gchar* t = gtk_clipboard_wait_for_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD));
    if (!t) return false;
    text = t;
    g_free(t);
    return true;
  };
  // 3. and 8.: the view's events, the find bar, the bars, the drop target and the focus rule of
  // the Copy Selection items (main_form_commands.cc).
  ConnectDocumentHandlers();
  // 4. - 5.
  ShowWelcome();
  InitUI();
  // 6. The URL client, which reads the stored credentials again.
  URLFlow = Online().CreateUrlFlow(*this);
  // 7.
  View->OnError = [this](core::TVView* sender, core::TVViewErrorType kind) {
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
  // 1. - 2.
  CaptionBase = TextOr(MainFormCaption2Str, "Vantrel JSON Viewer");
  UpdateCaption();
  Main1Label.SetCaption(TextOr(MainFormLabel1Str, "Welcome to Vantrel JSON Viewer."));
  Main2Label.SetCaption(TextOr(MainFormLabel2Str, "Open"));
  Main3Label.SetCaption(TextOr(MainFormLabel3Str, ", paste or drag and drop .json file here."));
  // 3. The link's cursor. Clicking it opens a file (Main2LabelClick, set with the document
  // handlers).
  Main2Label.OnMouseEnter = [this] { LinkLabelMouseEnter(Main2Label); };
  Main2Label.OnMouseLeave = [this] { LinkLabelMouseLeave(Main2Label); };
  // 4. The welcome layout is computed in one place (LayoutWelcome, step 10).
  // 5. The captions of the bars' View menu items.
  SetStatusBarVisible(status_bar_.Visible());
  SetNodePathVisible(path_bar_.Visible());
  // 6. The menu captions; the hidden menu.
  for (const Command& e : CommandTable())
    if (e.HasText && !e.CaptionByState) Item(e.Id)->SetCaption(TextOr(e.Text, e.Caption));
  Item(CommandId::kFileMacMi)->SetVisible(false);
  // 7.
  find_bar_.SetArrowHints();
  // 8.
  TopSepLabel.SetColor(
      Settings().Style.Colors.Get(core::TreeColor::kTreeLines, widgets::IsDarkTheme()));
  // 9.
  Item(CommandId::kSepMi2)->SetVisible(false);
  Item(CommandId::kFileExportSelectionAsCsvMi)->SetVisible(false);
  TopSepLabel.SetVisible(true);
  // 10.
  LayoutWelcome();
}

// --- The form's events ----------------------------------------------------------------------

void TMainForm::FormShow() {
  // The controls were built at construction; their sizes follow the monitor that
  // shows the window.
  RestorePlacement();
  ScaleDesignSizes();
}

void TMainForm::FormActivate() {
  if (TViewerProcess* p = TViewerProcess::Current()) {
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
  LayoutWelcome();
}

void TMainForm::FormClose(widgets::CloseAction& action) {
  // 1. Stops the view's loads, search and statistics.
  View->SetStopped(true);
  // 2.
  if (DocumentSource == 1 && URLFlow) URLFlow->CancelURL();
  // 3. - 4.
  action = widgets::CloseAction::caFree;
  registration_.Remove();
  // 5.
  if (TWindowList::Count() > 0) return;
  // 6. The last window: the window list lives on, empty, for the whole process.
  SavePlacement();
  core::SaveTickLog(Settings().Logging == 1, false);
  widgets::Application* application = widgets::Application::Current();
  if (!application) return;
  application->ProcessMessages();
  application->Terminate();
}

void TMainForm::FormDestroy() {
  // The URL client first: a transfer still running is aborted and detached from this window.
  URLFlow.reset();
  session_.Close();
  ApplicationOnDeactivate();
  if (TViewerProcess* p = TViewerProcess::Current())
    if (p->ActivationTarget() == this) p->SetActivationTarget(nullptr);
  core::DropTicks(this);
  // The view frees its provider and its tree control.
  View.reset();
}

bool TMainForm::OnKeyPress(GdkEventKey* event) {
  const widgets::ShortCut key = widgets::ShortCutFromKeyEvent(event);
  if (FormShortCut(key)) return true;
  return MainMenu.DispatchShortCut(key);
}

bool TMainForm::FormShortCut(const widgets::ShortCut& key) {
  TFormShortCutState state;
  find_bar_.ReadShortCutState(state);
  widgets::MainMenuItem* clipboard = Item(CommandId::kFileOpenFromClipboardMI);
  state.ClipboardItemHasShortCut = !clipboard->GetShortCut().empty();
  const TFormShortCutDecision d = DecideFormShortCut(key, state);
  // The clipboard open is the Open Clipboard command's; the other actions are the find bar's.
  if (d.Action == TFormShortCutAction::fsaLoadFromClipboard)
    clipboard->Click();
  else
    find_bar_.RunShortCut(d.Action);
  return d.Handled;
}

// --- Document states ------------------------------------------------------------------------

core::TVProvider* TMainForm::Provider() const { return View ? View->Provider() : nullptr; }
const core::TVJSONProvider* TMainForm::JsonProvider() const {
  return dynamic_cast<const core::TVJSONProvider*>(Provider());
}
tree::TVViewer* TMainForm::Tree() const {
  // The view makes its control from the class registered for the format; every class the
  // program registers derives from TVViewer.
  return View ? dynamic_cast<tree::TVViewer*>(View->Viewer()) : nullptr;
}

void TMainForm::ShowWelcome() {
  // 1.
  status_bar_.Reset();
  // 2.
  ViewerOnFocusChanged(nullptr);
  // 3.
  View->Close();
  // 4.
  find_bar_.Reset();
  // 5. - 6.
  UpdateCaption();
  session_.StopWatching();
  // 7. - 8.
  find_bar_.SetVisible(true);
  find_bar_.SetOptionsEnabled(false);
  session_.ClearPending();
  // 9. - 10.
  if (tree::TVViewer* tree = Tree()) gtk_widget_hide(tree->Widget());
  AllPanel.SetVisible(true);
  UpdateOpenURLLabel();
}

void TMainForm::AttachViewer() {
  tree::TVViewer* tree = Tree();
  if (!tree) return;
  // 1. - 2.
  gtk_widget_set_sensitive(GTK_WIDGET(Window()), TRUE);
  gtk_widget_show(tree->Widget());
  AllPanel.SetVisible(false);
  UpdateOpenURLLabel();
  gtk_widget_grab_focus(tree->Area());
  // 2. - 3.
  tree->OnFocusChanged = [this](core::Node* node) { ViewerOnFocusChanged(node); };
  core::Node* root = tree->Store().Root();
  ViewerOnFocusChanged(root->FirstChild() ? root->FirstChild() : root);
  // 4. The colours of the settings' Style section.
  tree->Colors = Settings().Style.Colors;
  tree->Repaint();
  // 5.
  find_bar_.SetVisible(true);
  find_bar_.SetOptionsEnabled(true);
  find_bar_.SetEditEnabled(true);
  // 6. The tree control draws no border of its own.
}

void TMainForm::UpdateCaption() {
  const core::TVProvider* provider = Provider();
  const std::vector<std::string>* names =
      provider && !provider->Invalid() ? &provider->FileNames() : nullptr;
  SetCaption(MainFormCaption(CaptionBase, names));
  if (TViewerProcess* p = TViewerProcess::Current()) p->SetTitle(Caption());
}

void TMainForm::DoViewError(core::TVView*, core::TVViewErrorType AViewErrorType) {
  Guard guard(*this);
  // The reason the provider knows (the system's, or where the text went wrong) follows the text.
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
  request.type = widgets::MsgDlgType::mtError;
  request.buttons = widgets::mbOK;
  widgets::MessageDlg(Window(), request);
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
  const std::vector<TPlacementMonitor> monitors = PlacementMonitors();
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
  const std::vector<TPlacementMonitor> monitors = PlacementMonitors();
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

void TMainForm::LayoutWelcome() {
  const GtkAllocation& a = AllPanel.Widget()->allocation;
  if (a.width <= 1 || a.height <= 1) return;
  const int width = a.width;
  const int height = a.height;
  const int line1_height = Main1Label.Height();
  const int line2_height = std::max(Main2Label.Height(), Main3Label.Height());
  // The top part ends a little below the middle; its two lines sit at its bottom, line 1 above
  // line 2. A line's panel is its label's height plus 2 (line 2: both labels' heights, as the
  // form's design adds them).
  const int ppi = PixelsPerInch();
  const int gap = widgets::ScaleToDPI(kWelcomeLineGap, ppi);
  const int top_height = height / 2 + line1_height + line2_height + gap;
  const int line23_height = Main2Label.Height() + Main3Label.Height() + gap;
  const int line1_panel_height = line1_height + gap;
  line2_top_ = top_height - line23_height;
  line1_top_ = line2_top_ - line1_panel_height;
  AllPanel.Move(Main1Label.Widget(), (width - Main1Label.Width()) / 2, line1_top_);
  const int left2 = (width - Main2Label.Width() - Main3Label.Width()) / 2;
  AllPanel.Move(Main2Label.Widget(), left2, line2_top_);
  AllPanel.Move(Main3Label.Widget(), left2 + Main2Label.Width(), line2_top_);

  // The emblem, when there is room for it above line 1.
  const int size = widgets::ScaleToDPI(kEmblemSize, ppi);
  const int emblem_top = line1_top_ - widgets::ScaleToDPI(kEmblemGap, ppi) - size;
  if (emblem_top >= 0) {
    gtk_widget_set_size_request(emblem_, size, size);
    AllPanel.Move(emblem_, (width - size) / 2, emblem_top);
    gtk_widget_show(emblem_);
  } else {
    gtk_widget_hide(emblem_);
  }
}

void TMainForm::UpdateOpenURLLabel() {
  const tree::TVViewer* tree = Tree();
  const bool covered = AllPanel.Visible() || (tree && GTK_WIDGET_VISIBLE(tree->Widget()));
  OpenURLLabel.SetVisible(!covered);
}

void TMainForm::SetStatusBarVisible(bool Show) {
  using namespace vantrelviewertranslationtools;
  status_bar_.SetVisible(Show);
  Item(CommandId::kViewShowHideStatusBarMi)
      ->SetCaption(Show ? TextOr(MainMenuViewHideStatusBarMiStr, "Hide Status Bar")
                        : TextOr(MainMenuViewShowStatusBarMiStr, "Show Status Bar"));
  LayoutWelcome();
}

void TMainForm::SetNodePathVisible(bool Show) {
  using namespace vantrelviewertranslationtools;
  path_bar_.SetVisible(Show);
  Item(CommandId::kViewShowHideNodePathMi)
      ->SetCaption(Show ? TextOr(MainMenuViewHideNodePathMiStr, "Hide Node Path")
                        : TextOr(MainMenuViewShowNodePathMiStr, "Show Node Path"));
  LayoutWelcome();
}

int TMainForm::PixelsPerInch() const {
  return widgets::MonitorOfWidget(GTK_WIDGET(Window())).pixels_per_inch;
}

void TMainForm::ScaleDesignSizes() {
  const int ppi = PixelsPerInch();
  const auto scaled = [ppi](int design) { return widgets::ScaleToDPI(design, ppi); };
  SetMinSize(scaled(kMinSize), scaled(kMinSize));
  find_bar_.Scale(scaled, ppi == 96);
  TopSepLabel.SetSizeRequest(-1, scaled(kTopLineHeight));
  // The bars at the bottom.
  status_bar_.Scale(scaled);
  path_bar_.Scale(scaled);
  LayoutWelcome();
}

void TMainForm::LinkLabelMouseEnter(widgets::Label& sender) {
  sender.SetCursor(widgets::TCursor::crHandPoint);
}

void TMainForm::LinkLabelMouseLeave(widgets::Label& sender) {
  sender.SetCursor(widgets::TCursor::crDefault);
}

}  // namespace app
