#include "online/open_url_form.h"

#include <gdk/gdkkeysyms.h>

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
constexpr int kAuthTop = kURLTop + kEditHeight + 16;
constexpr int kAuthWidth = 170;
constexpr int kAuthLabelHeight = 23;
constexpr int kEdit1Top = kAuthTop + kEditHeight + 6;
constexpr int kEdit2Top = kEdit1Top + kEditHeight + 6;
constexpr int kButtonWidth = 68;
constexpr int kButtonHeight = 24;
constexpr int kCancelLeft = 336;
constexpr int kOpenLeft = 412;
constexpr int kMessageLeft = 24;
constexpr int kMessageGap = 8;
constexpr int kBottomGap = 20;
// The toolkit's tick box.
constexpr int kCheckIndicatorSize = 13;

// Message colours ($BBGGRR): neutral for "Connecting...", red for errors.
constexpr widgets::TColor kNeutralDark = 0xFFFFFF;
constexpr widgets::TColor kNeutralLight = 0x2E2B29;
constexpr widgets::TColor kErrorDark = 0x6D76FF;
constexpr widgets::TColor kErrorLight = 0x2F2FE0;

constexpr const char* kRefusedSecret = "Credentials must not contain control characters.";

}  // namespace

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

TOpenURLForm::TOpenURLForm() {
  GtkWindow* window = Window();
  SetFixedFrame();
  gtk_window_set_keep_above(window, TRUE);
  gtk_window_set_skip_taskbar_hint(window, FALSE);
  gtk_window_set_type_hint(window, GDK_WINDOW_TYPE_HINT_DIALOG);
  gtk_box_pack_start(Client(), NonePanel.Widget(), TRUE, TRUE, 0);

  AuthComboBox = GTK_COMBO_BOX(gtk_combo_box_new_text());
  for (const char* item : {"None", "Basic", "Bearer Token"})
    gtk_combo_box_append_text(AuthComboBox, item);
  gtk_combo_box_set_active(AuthComboBox, 0);
  RememberCheckBox = GTK_TOGGLE_BUTTON(gtk_check_button_new_with_label(""));

  for (widgets::Label* label : {&URLLabel, &AuthLabel, &Edit1Label, &Edit2Label}) {
    label->SetAlignment(1.0f);
    gtk_misc_set_alignment(GTK_MISC(label->LabelWidget()), 1.0f, 0.5f);
  }
  gtk_label_set_line_wrap(ErrorLabel.LabelWidget(), TRUE);
  gtk_misc_set_alignment(GTK_MISC(ErrorLabel.LabelWidget()), 0.0f, 0.5f);
  gtk_entry_set_invisible_char(Edit1.EntryWidget(), '*');
  gtk_entry_set_invisible_char(Edit2.EntryWidget(), '*');
  gtk_entry_set_visibility(Edit2.EntryWidget(), FALSE);
  gtk_entry_set_activates_default(URLEdit.EntryWidget(), FALSE);

  GtkFixed* fixed = GTK_FIXED(NonePanel.Container());
  for (GtkWidget* w : {URLLabel.Widget(), URLEdit.Widget(), AuthLabel.Widget(), GTK_WIDGET(AuthComboBox),
                       Edit1Label.Widget(), Edit1.Widget(), Edit2Label.Widget(), Edit2.Widget(),
                       GTK_WIDGET(RememberCheckBox), ErrorLabel.Widget(), CancelButton.Widget(),
                       OpenButton.Widget()})
    gtk_fixed_put(fixed, w, 0, 0);
  // Tab order: the inputs top to bottom, then Open before Cancel.
  GList* chain = nullptr;
  for (GtkWidget* w : {URLEdit.Widget(), GTK_WIDGET(AuthComboBox), Edit1.Widget(), Edit2.Widget(),
                       GTK_WIDGET(RememberCheckBox), OpenButton.Widget(), CancelButton.Widget()})
    chain = g_list_append(chain, w);
  gtk_container_set_focus_chain(GTK_CONTAINER(fixed), chain);
  g_list_free(chain);
  gtk_widget_show(GTK_WIDGET(AuthComboBox));
  gtk_widget_show(GTK_WIDGET(RememberCheckBox));

  URLEdit.OnChange = [this] { URLEditChange(); };
  OpenButton.OnClick = [this] { OpenButtonClick(); };
  CancelButton.OnClick = [this] { CancelButtonClick(); };
  // The combo box reports the system's own changes too; only the user's pick counts.
  ConnectGuarded<void(GtkComboBox*)>(AuthComboBox, "changed", [this](GtkComboBox*) {
    if (!showing_auth_type_) AuthComboBoxChange();
  });
  ConnectGuarded<void(GtkToggleButton*)>(RememberCheckBox, "toggled",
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
        if (OnHide) OnHide();
      },
      true);
  OnShow = [this] { FormShow(); };
  OnClose = [this](widgets::CloseAction& action) { FormClose(action); };
}

TOpenURLForm::~TOpenURLForm() {
  // Hiding during destruction must not reach the owner any more.
  OnHide = nullptr;
  OnRemember = nullptr;
  OnURLChange = nullptr;
}

int TOpenURLForm::Scale(int value) const { return widgets::ScaleToDPI(value, ppi_); }

void TOpenURLForm::Place(GtkWidget* widget, int left, int top, int width, int height) {
  gtk_fixed_move(GTK_FIXED(NonePanel.Container()), widget, Scale(left), Scale(top));
  gtk_widget_set_size_request(widget, width < 0 ? -1 : Scale(width), height < 0 ? -1 : Scale(height));
}

void TOpenURLForm::PlaceLabel(widgets::Label& label, int top, int height) {
  Place(label.Widget(), 0, top, kEditLeft, height);
}

void TOpenURLForm::InitUI() {
  LayoutControls();
  SetTexts();
  FillFields();
}

void TOpenURLForm::LayoutControls() {
  ppi_ = widgets::MonitorOfWidget(GTK_WIDGET(Window())).pixels_per_inch;
  // The tick box grows with its caption on a dense screen.
  widgets::SetCheckIndicatorSize(GTK_WIDGET(RememberCheckBox), Scale(kCheckIndicatorSize));
  PlaceLabel(URLLabel, kURLTop, kEditHeight);
  Place(URLEdit.Widget(), kEditLeft, kURLTop, kURLWidth, kEditHeight);
  Place(AuthLabel.Widget(), 0, kAuthTop, kEditLeft, kAuthLabelHeight);
  Place(GTK_WIDGET(AuthComboBox), kEditLeft, kAuthTop, kAuthWidth, kEditHeight);
  PlaceLabel(Edit1Label, kEdit1Top, kEditHeight);
  Place(Edit1.Widget(), kEditLeft, kEdit1Top, kAuthWidth, kEditHeight);
  PlaceLabel(Edit2Label, kEdit2Top, kEditHeight);
  Place(Edit2.Widget(), kEditLeft, kEdit2Top, kAuthWidth, kEditHeight);
  ErrorLabel.SetVisible(false);
  for (widgets::Control* c : std::initializer_list<widgets::Control*>{&Edit1, &Edit1Label, &Edit2, &Edit2Label})
    c->SetVisible(false);
  Relayout();
}

void TOpenURLForm::SetTexts() {
  SetCaption("Open URL");
  URLLabel.SetCaption("URL: ");
  AuthLabel.SetCaption("Authentication: ");
  CancelButton.SetCaption("Cancel");
  OpenButton.SetCaption("Open");
  gtk_button_set_label(GTK_BUTTON(RememberCheckBox), "Remember credential");
  URLEdit.SetText("");
  Edit1.SetText("");
  Edit2.SetText("");
  Edit1Label.SetCaption("");
  Edit2Label.SetCaption("");
  ErrorLabel.SetCaption("");
  SetMessage("");
}

void TOpenURLForm::FillFields() {
  SetInputsEnabled(true);
  ShowAuthType(vuaNone);
  SetRememberTicked(true);
  Remember = gtk_toggle_button_get_active(RememberCheckBox);
  if (API == nullptr) return;
  URLEdit.SetText(API->URL);
  ShowCredentialOfAPI();
}

void TOpenURLForm::SetAuthType(TVantrelURLAuthType type) {
  if (API == nullptr) return;
  API->AuthType = type;
  Relayout();
}

TVantrelURLAuthType TOpenURLForm::GetAuthType() const { return API ? API->AuthType : vuaNone; }

void TOpenURLForm::Relayout() {
  ErrorLabel.SetCaption("");
  ErrorLabel.SetVisible(false);
  Edit1.SetText("");
  Edit2.SetText("");
  const TVantrelURLAuthType type = GetAuthType();
  const bool basic = type == vuaBasic, bearer = type == vuaBearer;
  Edit1.SetVisible(basic || bearer);
  Edit1Label.SetVisible(basic || bearer);
  Edit2.SetVisible(basic);
  Edit2Label.SetVisible(basic);
  gtk_widget_set_visible(GTK_WIDGET(RememberCheckBox), basic || bearer);
  if (basic) {
    Edit1Label.SetCaption("Username: ");
    gtk_entry_set_visibility(Edit1.EntryWidget(), TRUE);
    Edit2Label.SetCaption("Password: ");
    Place(GTK_WIDGET(RememberCheckBox), kEditLeft, kEdit2Top + kEditHeight + 8, -1, -1);
  } else if (bearer) {
    Edit1Label.SetCaption("Token: ");
    gtk_entry_set_visibility(Edit1.EntryWidget(), FALSE);
    Place(GTK_WIDGET(RememberCheckBox), kEditLeft, kEdit1Top + kEditHeight + 8, -1, -1);
  }
  client_height_ = Scale(ClientHeightFor(type));
  gtk_widget_set_size_request(NonePanel.Widget(), Scale(kClientWidth), client_height_);
  gtk_window_resize(Window(), Scale(kClientWidth), client_height_);
  // The buttons and the message follow the bottom edge.
  const int button_top = client_height_ - Scale(kBottomGap) - Scale(kButtonHeight);
  GtkFixed* fixed = GTK_FIXED(NonePanel.Container());
  gtk_fixed_move(fixed, CancelButton.Widget(), Scale(kCancelLeft), button_top);
  gtk_widget_set_size_request(CancelButton.Widget(), Scale(kButtonWidth), Scale(kButtonHeight));
  gtk_fixed_move(fixed, OpenButton.Widget(), Scale(kOpenLeft), button_top);
  gtk_widget_set_size_request(OpenButton.Widget(), Scale(kButtonWidth), Scale(kButtonHeight));
  gtk_fixed_move(fixed, ErrorLabel.Widget(), Scale(kMessageLeft), button_top);
  gtk_widget_set_size_request(ErrorLabel.Widget(), Scale(kCancelLeft - kMessageLeft - kMessageGap),
                              Scale(kButtonHeight));
}

void TOpenURLForm::SetMessage(const std::string& text) {
  ErrorLabel.SetVisible(!text.empty());
  const bool dark = widgets::IsDarkTheme();
  if (text == URLErrorText(kURLNoError, 0)) {
    ErrorLabel.SetFontColor(dark ? kNeutralDark : kNeutralLight);
  } else {
    ErrorLabel.SetFontColor(dark ? kErrorDark : kErrorLight);
    SetInputsEnabled(true);
    // Disabling the focused URL field for the check left the dialog without a focus: typing
    // would go nowhere.
    if (Visible() && gtk_window_get_focus(Window()) == nullptr) URLEdit.SetFocus();
  }
  ErrorLabel.SetCaption(text);
}

void TOpenURLForm::SetInputsEnabled(bool enabled) {
  for (widgets::Control* c : std::initializer_list<widgets::Control*>{
           &URLEdit, &URLLabel, &AuthLabel, &OpenButton, &Edit1, &Edit1Label, &Edit2, &Edit2Label})
    c->SetEnabled(enabled);
  gtk_widget_set_sensitive(GTK_WIDGET(AuthComboBox), enabled);
}

void TOpenURLForm::SetCheckOnly(bool check_only) {
  if (API) API->CheckOnly = check_only;
}

bool TOpenURLForm::GetCheckOnly() const { return API && API->CheckOnly; }

void TOpenURLForm::BeginConnect() {
  URLEdit.SetEnabled(false);
  gtk_widget_set_sensitive(GTK_WIDGET(AuthComboBox), FALSE);
  OpenButton.SetEnabled(false);
  Edit1.SetEnabled(false);
  Edit2.SetEnabled(false);
  SetMessage(URLErrorText(kURLNoError, 0));
  if (API == nullptr) return;
  API->SetURL(URLEdit.Text());
  if (API->AuthType == vuaBasic) {
    API->Username = Edit1.Text();
    API->Password = Edit2.Text();
  } else if (API->AuthType == vuaBearer) {
    API->Bearer = Edit1.Text();
  }
}

void TOpenURLForm::Connect() {
  if (API) API->OpenURL(API->URL, API->CheckOnly);
}

void TOpenURLForm::FormShow() { URLEdit.SetFocus(); }

void TOpenURLForm::FormClose(widgets::CloseAction& action) { action = widgets::CloseAction::caHide; }

bool TOpenURLForm::FormShortCut(guint keyval) {
  if (keyval == GDK_Return || keyval == GDK_KP_Enter) {
    if (gtk_widget_is_sensitive(OpenButton.Widget())) OpenButtonClick();
    return true;
  }
  if (keyval == GDK_Escape) {
    Close();
    return true;
  }
  return false;
}

void TOpenURLForm::AuthComboBoxChange() {
  const int index = gtk_combo_box_get_active(AuthComboBox);
  if (index >= vuaNone && index <= vuaBearer) SetAuthType(static_cast<TVantrelURLAuthType>(index));
}

void TOpenURLForm::OpenButtonClick() {
  // A secret with a line break or another control byte would end up in a request header.
  if (base::HasControlByte(Edit1.Text()) || base::HasControlByte(Edit2.Text())) {
    SetMessage(kRefusedSecret);
    return;
  }
  BeginConnect();
  if (OnRemember) OnRemember();
  SetCheckOnly(true);
  Connect();
}

void TOpenURLForm::CancelButtonClick() {
  try {
    if (API) API->Cancel();
    Close();
  } catch (...) {
  }
}

void TOpenURLForm::RememberCheckBoxChange() {
  Remember = !Remember;
  if (OnRemember) OnRemember();
}

void TOpenURLForm::URLEditChange() {
  if (API == nullptr) return;
  API->SetURL(URLEdit.Text());
  if (OnURLChange) OnURLChange();
  API->SetURL(URLEdit.Text());
  if (URLEdit.Text() != API->URL) {
    URLEdit.SetText(API->URL);
    gtk_editable_set_position(GTK_EDITABLE(URLEdit.EntryWidget()), -1);
  }
  ShowCredentialOfAPI();
}

void TOpenURLForm::ShowCredentialOfAPI() {
  SetAuthType(API->AuthType);
  ShowAuthType(API->AuthType);
  if (API->AuthType == vuaBasic) {
    Edit1.SetText(API->Username);
    Edit2.SetText(API->Password);
  } else if (API->AuthType == vuaBearer) {
    Edit1.SetText(API->Bearer);
  }
}

void TOpenURLForm::ShowAuthType(TVantrelURLAuthType type) {
  showing_auth_type_ = true;
  gtk_combo_box_set_active(AuthComboBox, static_cast<int>(type));
  showing_auth_type_ = false;
}

void TOpenURLForm::SetRememberTicked(bool ticked) {
  gtk_toggle_button_set_active(RememberCheckBox, ticked);
}

}  // namespace online
