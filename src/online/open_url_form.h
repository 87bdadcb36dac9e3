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

  std::function<void()> OnRemember;
  std::function<void()> OnURLChange;
  std::function<void()> OnHide;
  bool Remember = false;
  TVantrelURLAPI* API = nullptr;

  widgets::Panel NonePanel{widgets::PanelLayout::plFixed};
  widgets::Label URLLabel;
  widgets::Edit URLEdit;
  widgets::Label AuthLabel;
  GtkComboBox* AuthComboBox = nullptr;
  widgets::Label Edit1Label;
  widgets::Edit Edit1;
  widgets::Label Edit2Label;
  widgets::Edit Edit2;
  GtkToggleButton* RememberCheckBox = nullptr;
  widgets::Button OpenButton{"Open"};
  widgets::Button CancelButton{"Cancel"};
  widgets::Label ErrorLabel;

  void InitUI();
  void LayoutControls();
  void SetTexts();
  void FillFields();
  void SetAuthType(TVantrelURLAuthType type);
  TVantrelURLAuthType GetAuthType() const;
  void Relayout();
  void SetMessage(const std::string& text);
  void SetCheckOnly(bool check_only);
  bool GetCheckOnly() const;
  void BeginConnect();
  void Connect();

  void FormShow();
  void FormClose(widgets::CloseAction& action);
  // Enter and Escape; true when handled.
  bool FormShortCut(guint keyval);
  void AuthComboBoxChange();
  void OpenButtonClick();
  void CancelButtonClick();
  void RememberCheckBoxChange();
  void URLEditChange();

  // Pixels per inch the layout was last made for.
  int PixelsPerInch() const { return ppi_; }

 private:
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

  int ppi_ = 96;
  bool showing_auth_type_ = false;
  int client_height_ = 0;
};

}  // namespace online
