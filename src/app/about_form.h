// TAboutForm: the About window. The product logo (chosen by theme and screen density), the
// running version, a copyright line and two links, one to report an issue and one to the
// privacy policy.
//
// At most one exists: ShowAboutForm creates it when there is none and brings it up, not
// modally; closing it (its close button or Esc) frees it and forgets it, so the next command
// builds a fresh one that reads theme, density and version again. The window does not follow a
// theme change while it is open.
//
// Main thread only.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "widgets/edit.h"
#include "widgets/form.h"
#include "widgets/label.h"

namespace app {

class FixedLayout;

// The name of the logo picture for a dark or light theme on a screen of `pixels_per_inch`: the
// plain one at 96 pixels per inch, the twice-as-large one at any other density.
std::string_view AboutLogoName(bool dark, int pixels_per_inch);

// Link colours ($BBGGRR) in a dark and in a light theme.
inline constexpr int kAboutLinkColorDark = 0xFFAE83;
inline constexpr int kAboutLinkColorLight = 0xCF6100;

class TAboutForm : public widgets::Form {
 public:
  // Builds the window (FormCreate) at the density of the screen that will show it.
  TAboutForm();
  ~TAboutForm() override;

  // The open About window, or null.
  static TAboutForm* Current();

  void FormCreate();
  void FormShow();
  // Esc closes the window; true when the key was handled.
  bool FormShortCut(guint keyval);
  void FormClose(widgets::CloseAction& action);

  GtkWidget* LogoImage = nullptr;
  widgets::Label VersionCaption{"Version"};
  widgets::Edit VersionLabel;
  widgets::Label CopyRightLabel;
  widgets::Label ReportIssueLabel;
  widgets::Label PrivacyPolicyLabel;

  // The logo picture in use (see AboutLogoName).
  const std::string& LogoName() const { return logo_name_; }
  // Opens a link's address; the browser by default (OpenURLInBrowser). Tests replace it.
  std::function<void(const std::string& url)> OpenLink;

 private:
  void SetupTexts();
  void LoadLogo();
  void WireLinks();
  void SetLinkColors();
  void Layout();

  std::unique_ptr<FixedLayout> layout_;
  std::string logo_name_;
};

// Help > About: creates the About window when none is open, then shows it and brings it up.
void ShowAboutForm();

}  // namespace app
