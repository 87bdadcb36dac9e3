// The large-copy confirmation: asked before a value of more than 20 MiB is copied to the
// clipboard. Texts are fixed English literals.
//
// The form is laid out with boxes, not fixed positions: the labels wrap at a width scaled to the
// monitor's density and the window grows to show both texts whole, whatever the font size. The
// icon is 64 pixels at 96 pixels per inch and 128 pixels otherwise. "Continue Copying" has the
// focus, so Enter right after opening continues; Escape and closing the window cancel.
// Main thread only.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <optional>

#include "widgets/form.h"

namespace tree {

// The dialog's form; one per confirmation.
class TCustomMessageDlgForm : public widgets::Form {
 public:
  // Builds the form for a monitor of `pixels_per_inch`.
  explicit TCustomMessageDlgForm(int pixels_per_inch);

  // 1 after "Continue Copying", 0 until then and after "Cancel", Escape or closing.
  int Result() const { return result_; }

  GtkButton* BasicWarningBtn1() const { return btn1_; }  // "Cancel"
  GtkButton* BasicWarningBtn2() const { return btn2_; }  // "Continue Copying"
  GtkLabel* BasicWarningTitleLabel() const { return title_; }
  GtkLabel* BasicWarningLabel() const { return message_; }
  int IconSize() const { return icon_size_; }

 private:
  int result_ = 0;
  int icon_size_;
  GtkButton* btn1_;
  GtkButton* btn2_;
  GtkLabel* title_;
  GtkLabel* message_;
};

class TVantrelDlg {
 public:
  // Shows the confirmation modally over `parent` (may be nullptr) and returns true only when the
  // user chose "Continue Copying". The form is destroyed before this returns. Returns false at
  // once when the application is terminating.
  static bool Execute(GtkWindow* parent);

  // A hook that answers instead of the user (nullopt: show the dialog). For tests of callers.
  using Hook = std::function<std::optional<bool>()>;
  static void SetHook(Hook hook);
};

}  // namespace tree
