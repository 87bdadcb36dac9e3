// The Open URL dialog: its layout by authentication type, the fields it fills from the URL client
// and copies back into it, and the handlers of its controls.
//
// Contents, by caller:
//   the window's flow  InitUI, SetURL, SetMessage, SetCheckOnly, GetCheckOnly, BeginConnect,
//                      Connect
//   InitUI's steps     LayoutControls, SetTexts, FillFields, SetAuthType, Relayout
//   the controls       FormShow, FormClose, FormShortCut, AuthComboBoxChange, OpenButtonClick,
//                      CancelButtonClick, RememberCheckBoxChange, URLEditChange
#include "online/open_url_form.h"

#include <gdk/gdkkeysyms.h>

#include <algorithm>

#include "base/http_client.h"
#include "online/url_texts.h"
#include "widgets/screen.h"
#include "widgets/theme.h"

namespace online {
namespace {

// Layout at 96 pixels per inch.
constexpr int kEditLeft = 134;
constexpr int kURLTop = 20;
constexpr int kURLWidth = 346;
constexpr int kEditHeight = 26;
// Each row sits below the one above it, before scaling: the authentication row at 20 + 26 + 16 =
// 62, the first field at 62 + 26 + 6 = 94 and the second at 94 + 26 + 6 = 126.
constexpr int kAuthTop = kURLTop + kEditHeight + 16;
constexpr int kAuthWidth = 170;
constexpr int kAuthLabelHeight = 23;
constexpr int kEdit1Top = kAuthTop + kEditHeight + 6;
constexpr int kEdit2Top = kEdit1Top + kEditHeight + 6;
constexpr int kButtonWidth = 68;
constexpr int kButtonHeight = 24;
// Cancel spans 336 to 404, so Open leaves an 8-pixel gap after it, and Open's right edge at 412 +
// 68 = 480 lines up with the URL box's right edge at 134 + 346.
constexpr int kCancelLeft = 336;
constexpr int kOpenLeft = 412;
// The message runs from the left margin to just short of Cancel: 336 − 24 − 8 = 304 pixels wide
// before scaling.
constexpr int kMessageLeft = 24;
constexpr int kMessageGap = 8;
// A message of several lines grows upward from the buttons' row, up to three lines: room the
// layouts of every type leave free above it.
constexpr int kMessageMaxHeight = 48;
// The buttons' top is the client height less this gap and a button's height, e.g. 250 − 20 − 24 =
// 206 for Basic.
constexpr int kBottomGap = 20;
// The toolkit's tick box.
constexpr int kCheckIndicatorSize = 13;

// Message colours ($BBGGRR): neutral for "Connecting...", red for errors.
constexpr widgets::ColorValue kNeutralDark = 0xFFFFFF;
constexpr widgets::ColorValue kNeutralLight = 0x2E2B29;
constexpr widgets::ColorValue kErrorDark = 0x6D76FF;
constexpr widgets::ColorValue kErrorLight = 0x2F2FE0;

// Shown by OpenButtonClick in place of connecting.
constexpr const char* kRefusedSecret = "Credentials must not contain control characters.";

}  // namespace

// Types other than Basic and Bearer get None's height. Each height leaves room for the tick box:
// for Basic it sits at 126 + 26 + 8 = 160, above the buttons' top at 206; for Bearer it sits at
// 128, above the buttons' top at 181.
int TOpenURLForm::ClientHeightFor(TVantrelURLAuthType type) {
  switch (type) {
    case vuaBasic:
      return 250;
    case vuaBearer:
      return 225;
    default:
      return 172;
  }
}

// Builds the controls once and puts them all at 0,0 in the fixed panel. Their real positions and
// sizes come from LayoutControls and Relayout, which InitUI runs at each open.
TOpenURLForm::TOpenURLForm() {
  GtkWindow* window = Window();
  SetFixedFrame();
  gtk_window_set_keep_above(window, TRUE);
  gtk_window_set_skip_taskbar_hint(window, FALSE);
  gtk_window_set_type_hint(window, GDK_WINDOW_TYPE_HINT_DIALOG);
  gtk_box_pack_start(Client(), NonePanel_.Widget(), TRUE, TRUE, 0);

  // The item order must follow the authentication type's values. AuthComboBoxChange casts the
  // active index to a type, and ShowAuthType selects an index from a type.
  AuthComboBox_ = GTK_COMBO_BOX(gtk_combo_box_new_text());
  for (const char* item : {"None", "Basic", "Bearer Token"})
    gtk_combo_box_append_text(AuthComboBox_, item);
  gtk_combo_box_set_active(AuthComboBox_, 0);
  RememberCheckBox_ = GTK_TOGGLE_BUTTON(gtk_check_button_new_with_label(""));

  // Right-aligned, so each caption ends against its field at kEditLeft.
  for (widgets::Label* label : {&URLLabel_, &AuthLabel_, &Edit1Label_, &Edit2Label_}) {
    label->SetAlignment(1.0f);
    gtk_misc_set_alignment(GTK_MISC(label->LabelWidget()), 1.0f, 0.5f);
  }
  gtk_label_set_line_wrap(ErrorLabel_.LabelWidget(), TRUE);
  // A file's path is one long word.
  gtk_label_set_line_wrap_mode(ErrorLabel_.LabelWidget(), PANGO_WRAP_WORD_CHAR);
  gtk_misc_set_alignment(GTK_MISC(ErrorLabel_.LabelWidget()), 0.0f, 0.5f);
  // The second field always masks its text. Relayout shows the first field's text for a username
  // and masks it for a token.
  gtk_entry_set_invisible_char(Edit1_.EntryWidget(), '*');
  gtk_entry_set_invisible_char(Edit2_.EntryWidget(), '*');
  gtk_entry_set_visibility(Edit2_.EntryWidget(), FALSE);
  // Return is not left to the entry. The window's key-press handler, FormShortCut, takes it and
  // clicks Open only while Open is enabled.
  gtk_entry_set_activates_default(URLEdit_.EntryWidget(), FALSE);

  GtkFixed* fixed = GTK_FIXED(NonePanel_.Container());
  for (GtkWidget* w : {URLLabel_.Widget(), URLEdit_.Widget(), AuthLabel_.Widget(),
                       GTK_WIDGET(AuthComboBox_), Edit1Label_.Widget(), Edit1_.Widget(),
                       Edit2Label_.Widget(), Edit2_.Widget(), GTK_WIDGET(RememberCheckBox_),
                       ErrorLabel_.Widget(), CancelButton_.Widget(), OpenButton_.Widget()})
    gtk_fixed_put(fixed, w, 0, 0);
  // Tab order: the inputs top to bottom, then Open before Cancel.
  GList* chain = nullptr;
  for (GtkWidget* w :
       {URLEdit_.Widget(), GTK_WIDGET(AuthComboBox_), Edit1_.Widget(), Edit2_.Widget(),
        GTK_WIDGET(RememberCheckBox_), OpenButton_.Widget(), CancelButton_.Widget()})
    chain = g_list_append(chain, w);
  gtk_container_set_focus_chain(GTK_CONTAINER(fixed), chain);
  g_list_free(chain);
  gtk_widget_show(GTK_WIDGET(AuthComboBox_));
  gtk_widget_show(GTK_WIDGET(RememberCheckBox_));

  URLEdit_.OnChange = [this] { URLEditChange(); };
  OpenButton_.OnClick = [this] { OpenButtonClick(); };
  CancelButton_.OnClick = [this] { CancelButtonClick(); };
  // The combo box reports the system's own changes too; only the user's pick counts.
  ConnectGuarded<void(GtkComboBox*)>(AuthComboBox_, "changed", [this](GtkComboBox*) {
    // ShowAuthType sets showing_auth_type_ while it selects an item. That keeps a programmatic
    // selection from writing the type back into the client and relaying out, which would clear the
    // fields.
    if (!showing_auth_type_) AuthComboBoxChange();
  });
  ConnectGuarded<void(GtkToggleButton*)>(RememberCheckBox_, "toggled",
                                         [this](GtkToggleButton*) { RememberCheckBoxChange(); });
  ConnectGuarded<gboolean(GtkWidget*, GdkEventKey*)>(
      window, "key-press-event",
      [this](GtkWidget*, GdkEventKey* event) -> gboolean { return FormShortCut(event->keyval); });
  // Every way of hiding (Escape, Cancel, the window manager, the owner) passes here once.
  // Connected after GTK's own handler, so the window already counts as hidden when OnHide hides
  // it again.
  ConnectGuarded<void(GtkWidget*)>(
      window, "hide",
      [this](GtkWidget*) {
        // The flow and the destructor set OnHide to null before hiding, so a late hide does
        // nothing.
        if (OnHide) OnHide();
      },
      true);
  OnShow = [this] { FormShow(); };
  OnClose = [this](widgets::CloseAction& action) { FormClose(action); };
}

// Hiding during destruction fires the hide signal, so the owner's callbacks are cleared first.
TOpenURLForm::~TOpenURLForm() {
  // Hiding during destruction must not reach the owner any more.
  OnHide = nullptr;
  OnRemember = nullptr;
  OnURLChange = nullptr;
}

int TOpenURLForm::Scale(int value) const { return widgets::ScaleToDPI(value, ppi_); }

void TOpenURLForm::Place(GtkWidget* widget, int left, int top, int width, int height) {
  gtk_fixed_move(GTK_FIXED(NonePanel_.Container()), widget, Scale(left), Scale(top));
  // A negative width or height becomes −1, which leaves that dimension at the widget's natural
  // size. Relayout places the tick box this way.
  gtk_widget_set_size_request(widget, width < 0 ? -1 : Scale(width), height < 0 ? -1 : Scale(height));
}

void TOpenURLForm::PlaceLabel(widgets::Label& label, int top, int height) {
  Place(label.Widget(), 0, top, kEditLeft, height);
}

// The order matters. LayoutControls measures the screen and places everything, SetTexts empties
// every field, and FillFields then loads the client's URL and credential. The client must already
// be set, since Relayout reads its type.
void TOpenURLForm::InitUI() {
  LayoutControls();
  SetTexts();
  FillFields();
}

void TOpenURLForm::LayoutControls() {
  // The density is read at every InitUI from the monitor the dialog is on, and every later Scale
  // call uses it.
  ppi_ = widgets::MonitorOfWidget(GTK_WIDGET(Window())).pixels_per_inch;
  // The tick box grows with its caption on a dense screen.
  widgets::SetCheckIndicatorSize(GTK_WIDGET(RememberCheckBox_), Scale(kCheckIndicatorSize));
  PlaceLabel(URLLabel_, kURLTop, kEditHeight);
  Place(URLEdit_.Widget(), kEditLeft, kURLTop, kURLWidth, kEditHeight);
  Place(AuthLabel_.Widget(), 0, kAuthTop, kEditLeft, kAuthLabelHeight);
  Place(GTK_WIDGET(AuthComboBox_), kEditLeft, kAuthTop, kAuthWidth, kEditHeight);
  PlaceLabel(Edit1Label_, kEdit1Top, kEditHeight);
  Place(Edit1_.Widget(), kEditLeft, kEdit1Top, kAuthWidth, kEditHeight);
  PlaceLabel(Edit2Label_, kEdit2Top, kEditHeight);
  Place(Edit2_.Widget(), kEditLeft, kEdit2Top, kAuthWidth, kEditHeight);
  // Everything that depends on the type starts hidden. Relayout then shows what the current type
  // needs.
  ErrorLabel_.SetVisible(false);
  for (widgets::Control* c :
       std::initializer_list<widgets::Control*>{&Edit1_, &Edit1Label_, &Edit2_, &Edit2Label_})
    c->SetVisible(false);
  Relayout();
}

void TOpenURLForm::SetTexts() {
  SetCaption("Open URL");
  URLLabel_.SetCaption("URL: ");
  AuthLabel_.SetCaption("Authentication: ");
  CancelButton_.SetCaption("Cancel");
  OpenButton_.SetCaption("Open");
  gtk_button_set_label(GTK_BUTTON(RememberCheckBox_), "Remember credential");
  URLEdit_.SetText("");
  Edit1_.SetText("");
  Edit2_.SetText("");
  Edit1Label_.SetCaption("");
  Edit2Label_.SetCaption("");
  ErrorLabel_.SetCaption("");
  // SetMessage rather than the caption alone, so the label is also hidden and placed.
  SetMessage("");
}

void TOpenURLForm::FillFields() {
  SetInputsEnabled(true);
  ShowAuthType(vuaNone);
  SetRememberTicked(true);
  // Setting the tick fires the toggled handler, which flips Remember_ and calls OnRemember.
  // Remember_ is then read back so it matches the box.
  Remember_ = gtk_toggle_button_get_active(RememberCheckBox_);
  if (API_ == nullptr) return;
  URLEdit_.SetText(API_->URL);
  ShowCredentialOfAPI();
}

// Without a client nothing happens, not even a relayout.
void TOpenURLForm::SetAuthType(TVantrelURLAuthType type) {
  if (API_ == nullptr) return;
  API_->AuthType = type;
  Relayout();
}

TVantrelURLAuthType TOpenURLForm::GetAuthType() const { return API_ ? API_->AuthType : vuaNone; }

// Each relayout empties both fields and the message. Callers that show a credential therefore fill
// the fields after it, as ShowCredentialOfAPI does.
void TOpenURLForm::Relayout() {
  ErrorLabel_.SetCaption("");
  ErrorLabel_.SetVisible(false);
  Edit1_.SetText("");
  Edit2_.SetText("");
  const TVantrelURLAuthType type = GetAuthType();
  const bool basic = type == vuaBasic, bearer = type == vuaBearer;
  Edit1_.SetVisible(basic || bearer);
  Edit1Label_.SetVisible(basic || bearer);
  Edit2_.SetVisible(basic);
  Edit2Label_.SetVisible(basic);
  gtk_widget_set_visible(GTK_WIDGET(RememberCheckBox_), basic || bearer);
  if (basic) {
    Edit1Label_.SetCaption("Username: ");
    gtk_entry_set_visibility(Edit1_.EntryWidget(), TRUE);
    Edit2Label_.SetCaption("Password: ");
    Place(GTK_WIDGET(RememberCheckBox_), kEditLeft, kEdit2Top + kEditHeight + 8, -1, -1);
  } else if (bearer) {
    Edit1Label_.SetCaption("Token: ");
    gtk_entry_set_visibility(Edit1_.EntryWidget(), FALSE);
    Place(GTK_WIDGET(RememberCheckBox_), kEditLeft, kEdit1Top + kEditHeight + 8, -1, -1);
  }
  client_height_ = Scale(ClientHeightFor(type));
  gtk_widget_set_size_request(NonePanel_.Widget(), Scale(kClientWidth), client_height_);
  gtk_window_resize(Window(), Scale(kClientWidth), client_height_);
  // The buttons and the message follow the bottom edge.
  const int button_top = client_height_ - Scale(kBottomGap) - Scale(kButtonHeight);
  GtkFixed* fixed = GTK_FIXED(NonePanel_.Container());
  gtk_fixed_move(fixed, CancelButton_.Widget(), Scale(kCancelLeft), button_top);
  gtk_widget_set_size_request(CancelButton_.Widget(), Scale(kButtonWidth), Scale(kButtonHeight));
  gtk_fixed_move(fixed, OpenButton_.Widget(), Scale(kOpenLeft), button_top);
  gtk_widget_set_size_request(OpenButton_.Widget(), Scale(kButtonWidth), Scale(kButtonHeight));
  // Kept for PlaceMessage, which SetMessage calls later without a relayout.
  button_top_ = button_top;
  PlaceMessage();
}

// The text is measured with a Pango layout wrapped at the label's width, using the same wrap mode
// the label uses.
void TOpenURLForm::PlaceMessage() {
  const int width = Scale(kCancelLeft - kMessageLeft - kMessageGap);
  const std::string text = ErrorLabel_.Caption();
  PangoLayout* layout =
      gtk_widget_create_pango_layout(GTK_WIDGET(ErrorLabel_.LabelWidget()), text.c_str());
  pango_layout_set_width(layout, width * PANGO_SCALE);
  pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
  int text_height = 0;
  pango_layout_get_pixel_size(layout, nullptr, &text_height);
  g_object_unref(layout);
  // One line or none gets a button's height; more lines grow to at most 48. The bottom stays level
  // with the buttons' bottom: a text 36 high starts at button_top − 12.
  const int height = std::clamp(text_height, Scale(kButtonHeight), Scale(kMessageMaxHeight));
  gtk_fixed_move(GTK_FIXED(NonePanel_.Container()), ErrorLabel_.Widget(), Scale(kMessageLeft),
                 button_top_ + Scale(kButtonHeight) - height);
  gtk_widget_set_size_request(ErrorLabel_.Widget(), width, height);
  // The width the label wraps at is its own.
  gtk_widget_set_size_request(GTK_WIDGET(ErrorLabel_.LabelWidget()), width, -1);
  // Cut short, it shows its beginning, and whole as the message's hint.
  const bool cut = text_height > height;
  gtk_misc_set_alignment(GTK_MISC(ErrorLabel_.LabelWidget()), 0.0f, cut ? 0.0f : 0.5f);
  ErrorLabel_.SetHint(cut ? text : "");
}

void TOpenURLForm::SetURL(const std::string& url) { URLEdit_.SetText(url); }

// The "Connecting..." text, URLErrorText(kURLNoError, 0), gets the neutral colour and leaves the
// inputs as BeginConnect disabled them. Any other text gets the error colour and enables the
// inputs again.
void TOpenURLForm::SetMessage(const std::string& text) {
  ErrorLabel_.SetVisible(!text.empty());
  const bool dark = widgets::IsDarkTheme();
  if (text == URLErrorText(kURLNoError, 0)) {
    ErrorLabel_.SetFontColor(dark ? kNeutralDark : kNeutralLight);
  } else {
    ErrorLabel_.SetFontColor(dark ? kErrorDark : kErrorLight);
    SetInputsEnabled(true);
    // Disabling the focused URL field for the check left the dialog without a focus: typing
    // would go nowhere.
    if (Visible() && gtk_window_get_focus(Window()) == nullptr) URLEdit_.SetFocus();
  }
  ErrorLabel_.SetCaption(text);
  PlaceMessage();
}

// Cancel and the tick box are left out, so the user can still cancel during a connection.
void TOpenURLForm::SetInputsEnabled(bool enabled) {
  for (widgets::Control* c :
       std::initializer_list<widgets::Control*>{&URLEdit_, &URLLabel_, &AuthLabel_, &OpenButton_,
                                                &Edit1_, &Edit1Label_, &Edit2_, &Edit2Label_})
    c->SetEnabled(enabled);
  gtk_widget_set_sensitive(GTK_WIDGET(AuthComboBox_), enabled);
}

// The flag lives on the client, so GetCheckOnly is false while there is none.
void TOpenURLForm::SetCheckOnly(bool check_only) {
  if (API_) API_->CheckOnly = check_only;
}

bool TOpenURLForm::GetCheckOnly() const { return API_ && API_->CheckOnly; }

// Disables the inputs, shows "Connecting..." and copies the box and fields into the client that
// Connect then uses.
void TOpenURLForm::BeginConnect() {
  URLEdit_.SetEnabled(false);
  gtk_widget_set_sensitive(GTK_WIDGET(AuthComboBox_), FALSE);
  OpenButton_.SetEnabled(false);
  Edit1_.SetEnabled(false);
  Edit2_.SetEnabled(false);
  SetMessage(URLErrorText(kURLNoError, 0));
  if (API_ == nullptr) return;
  API_->SetURL(URLEdit_.Text());
  // Only the current type's fields are copied; the client's other credential members keep their
  // values.
  if (API_->AuthType == vuaBasic) {
    API_->Username = Edit1_.Text();
    API_->Password = Edit2_.Text();
  } else if (API_->AuthType == vuaBearer) {
    API_->Bearer = Edit1_.Text();
  }
}

void TOpenURLForm::Connect() {
  if (API_) API_->OpenURL(API_->URL, API_->CheckOnly);
}

void TOpenURLForm::FormShow() { URLEdit_.SetFocus(); }

void TOpenURLForm::FormClose(widgets::CloseAction& action) { action = widgets::CloseAction::kHide; }

// Return is consumed even when Open is disabled. Escape's Close hides the dialog, because
// FormClose turns closing into hiding, and the hide handler then runs OnHide.
bool TOpenURLForm::FormShortCut(guint keyval) {
  if (keyval == GDK_Return || keyval == GDK_KP_Enter) {
    if (gtk_widget_is_sensitive(OpenButton_.Widget())) OpenButtonClick();
    return true;
  }
  if (keyval == GDK_Escape) {
    Close();
    return true;
  }
  return false;
}

void TOpenURLForm::AuthComboBoxChange() {
  const int index = gtk_combo_box_get_active(AuthComboBox_);
  // The range check drops −1, which means no item is active.
  if (index >= vuaNone && index <= vuaBearer) SetAuthType(static_cast<TVantrelURLAuthType>(index));
}

// The fields are copied into the client before OnRemember, so the credential stored is the one
// about to be sent. Only then does the check pass start.
void TOpenURLForm::OpenButtonClick() {
  // A secret with a line break or another control byte would end up in a request header.
  if (base::HasControlByte(Edit1_.Text()) || base::HasControlByte(Edit2_.Text())) {
    SetMessage(kRefusedSecret);
    return;
  }
  BeginConnect();
  if (OnRemember) OnRemember();
  SetCheckOnly(true);
  Connect();
}

// The client is cancelled before Close, whose hide then reaches OnHide.
void TOpenURLForm::CancelButtonClick() {
  try {
    if (API_) API_->Cancel();
    Close();
  } catch (...) {
  }
}

void TOpenURLForm::RememberCheckBoxChange() {
  Remember_ = !Remember_;
  if (OnRemember) OnRemember();
}

// The client gets the new URL before OnURLChange, so the credential lookup uses it. When the
// client's form of the URL differs from the typed text, the box takes the client's form with the
// cursor at the end.
void TOpenURLForm::URLEditChange() {
  if (API_ == nullptr) return;
  API_->SetURL(URLEdit_.Text());
  if (OnURLChange) OnURLChange();
  API_->SetURL(URLEdit_.Text());
  if (URLEdit_.Text() != API_->URL) {
    URLEdit_.SetText(API_->URL);
    gtk_editable_set_position(GTK_EDITABLE(URLEdit_.EntryWidget()), -1);
  }
  ShowCredentialOfAPI();
}

// Callers check the client first. SetAuthType relays out and clears the fields, ShowAuthType
// selects the item without the change handler acting, and the stored credential then fills the
// fields.
void TOpenURLForm::ShowCredentialOfAPI() {
  SetAuthType(API_->AuthType);
  ShowAuthType(API_->AuthType);
  if (API_->AuthType == vuaBasic) {
    Edit1_.SetText(API_->Username);
    Edit2_.SetText(API_->Password);
  } else if (API_->AuthType == vuaBearer) {
    Edit1_.SetText(API_->Bearer);
  }
}

void TOpenURLForm::ShowAuthType(TVantrelURLAuthType type) {
  showing_auth_type_ = true;
  gtk_combo_box_set_active(AuthComboBox_, static_cast<int>(type));
  showing_auth_type_ = false;
}

void TOpenURLForm::SetRememberTicked(bool ticked) {
  gtk_toggle_button_set_active(RememberCheckBox_, ticked);
}

}  // namespace online
