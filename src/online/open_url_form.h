// TOpenURLForm: the Open URL dialog. The user enters a URL and, optionally, Basic or Bearer
// credentials and whether to remember them; the dialog edits the window's URL client (API) and
// shows the check pass's progress and errors. It is never freed by closing: Escape, Cancel and
// the window manager's close button hide it, and every hiding runs OnHide.
//
// Sizes are given at 96 pixels per inch and scaled to the density of the dialog's monitor.
// Main thread only.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <string>

#include "online/vantrel_url_api.h"
#include "widgets/button.h"
#include "widgets/edit.h"
#include "widgets/form.h"
#include "widgets/label.h"
#include "widgets/panel.h"

namespace online {

class TOpenURLForm : public widgets::Form {
 public:
  // Client sizes at 96 pixels per inch.
  static constexpr int kClientWidth = 532;
  static int ClientHeightFor(TVantrelURLAuthType type);

  TOpenURLForm();
  ~TOpenURLForm() override;

  // --- Callbacks out, set by the window -------------------------------------------------------
  // The remember step: run by Open (after BeginConnect, so it stores what the user entered) and by
  // every change of the Remember box, the form's own ticking included.
  std::function<void()> OnRemember;
  // The URL text changed and went into the client; the window looks up the client's credential
  // before the dialog shows it.
  std::function<void()> OnURLChange;
  // The dialog was hidden: Escape, Cancel, the window manager, a passed check or the window.
  std::function<void()> OnHide;

  // --- Setters in -------------------------------------------------------------------------------
  // The URL client the dialog edits (not owned; nullptr detaches the dialog from it).
  void SetAPI(TVantrelURLAPI* api) { API_ = api; }
  // Prepares the dialog for a new open: layout, fixed texts, then the fields from the client.
  void InitUI();
  // The URL field's text; a change runs the same steps as the user's typing.
  void SetURL(const std::string& url);
  // Shows `text` beside the buttons (empty hides it): "Connecting..." in the neutral colour, any
  // other text, the empty one too, in the error colour with the inputs enabled again.
  void SetMessage(const std::string& text);
  // Whether the client's next pass is the check (true) or the download.
  void SetCheckOnly(bool check_only);
  bool GetCheckOnly() const;
  // The Remember box's state.
  bool Remember() const { return Remember_; }
  // Disables the inputs, shows "Connecting..." and copies the URL and the secrets of the chosen
  // type into the client.
  void BeginConnect();
  // Starts the client's pass (check or download) for its URL.
  void Connect();

  // --- The controls, for tests ------------------------------------------------------------------
  widgets::Panel& NonePanel() { return NonePanel_; }
  widgets::Edit& URLEdit() { return URLEdit_; }
  GtkComboBox* AuthComboBox() { return AuthComboBox_; }
  widgets::Label& Edit1Label() { return Edit1Label_; }
  widgets::Edit& Edit1() { return Edit1_; }
  widgets::Label& Edit2Label() { return Edit2Label_; }
  widgets::Edit& Edit2() { return Edit2_; }
  GtkToggleButton* RememberCheckBox() { return RememberCheckBox_; }
  widgets::Button& OpenButton() { return OpenButton_; }
  widgets::Button& CancelButton() { return CancelButton_; }
  widgets::Label& ErrorLabel() { return ErrorLabel_; }

 private:
  // The steps of InitUI.
  void LayoutControls();
  void SetTexts();
  void FillFields();
  // The client's type := `type`, then Relayout.
  void SetAuthType(TVantrelURLAuthType type);
  TVantrelURLAuthType GetAuthType() const;
  // Shows and places the inputs of the client's type and sizes the dialog for them.
  void Relayout();
  // Sizes the message for its text (see kMessageMaxHeight) beside the buttons.
  void PlaceMessage();

  // Handlers of the form and its controls.
  void FormShow();
  void FormClose(widgets::CloseAction& action);
  // Enter and Escape; true when handled.
  bool FormShortCut(guint keyval);
  void AuthComboBoxChange();
  void OpenButtonClick();
  void CancelButtonClick();
  void RememberCheckBoxChange();
  void URLEditChange();

  int Scale(int value) const;
  // The API's type, laid out, and its secrets in the edits.
  void ShowCredentialOfAPI();
  // Shows the type in the combo box without running AuthComboBoxChange.
  void ShowAuthType(TVantrelURLAuthType type);
  void SetRememberTicked(bool ticked);
  void SetInputsEnabled(bool enabled);
  // Puts `label` right-aligned in the room left of the control at (x, y, height).
  void PlaceLabel(widgets::Label& label, int top, int height);
  void Place(GtkWidget* widget, int left, int top, int width, int height);

  widgets::Panel NonePanel_{widgets::PanelLayout::kFixed};
  widgets::Label URLLabel_;
  widgets::Edit URLEdit_;
  widgets::Label AuthLabel_;
  GtkComboBox* AuthComboBox_ = nullptr;
  widgets::Label Edit1Label_;
  widgets::Edit Edit1_;
  widgets::Label Edit2Label_;
  widgets::Edit Edit2_;
  GtkToggleButton* RememberCheckBox_ = nullptr;
  widgets::Button OpenButton_{"Open"};
  widgets::Button CancelButton_{"Cancel"};
  widgets::Label ErrorLabel_;

  // Kept in step with the Remember box.
  bool Remember_ = false;
  TVantrelURLAPI* API_ = nullptr;
  int ppi_ = 96;
  bool showing_auth_type_ = false;
  int client_height_ = 0;
  // The buttons' top edge in the current layout.
  int button_top_ = 0;
};

}  // namespace online
