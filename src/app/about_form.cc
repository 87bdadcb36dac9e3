// The About window: build, texts, logo, links.
#include "app/about_form.h"

#include <gdk/gdkkeysyms.h>

#include <algorithm>

#include "app/artwork.h"
#include "app/fixed_layout.h"
#include "app/model/translation_tools.h"
#include "app/rules/help_links.h"
#include "app/viewer_process.h"
#include "widgets/screen.h"
#include "widgets/theme.h"

namespace app {
namespace {

using namespace vantrelviewertranslationtools;

// The window that Current returns. FormCreate sets it; FormClose and the destructor clear it only
// while it still points at that form. Because of this, ShowAboutForm reuses an open window instead
// of building a second one, and an older form being destroyed cannot clear a newer one.
TAboutForm* g_about = nullptr;

// Design size of the client area and the margin kept around controls that outgrow it.
constexpr int kClientWidth = 334;
constexpr int kClientHeight = 296;
constexpr int kMargin = 16;

// Where no UI text names them.
constexpr char kCopyright[] = "Copyright \xC2\xA9 2026 Vantrel. All rights reserved.";
// Fallback addresses that WireLinks uses when the UI texts give no address for a link.
constexpr char kReportIssueURL[] = "mailto:support@vantrel.example";
constexpr char kPrivacyPolicyURL[] = "https://www.vantrel.example/legal#privacy";

}  // namespace

std::string_view AboutLogoName(bool dark, int pixels_per_inch) {
  // The plain logo is chosen only when scaling 96 to this density leaves it at 96. Any density
  // that changes it gets the double-size picture.
  const bool unscaled = widgets::ScaleToDPI(96, pixels_per_inch) == 96;
  if (dark) return unscaled ? "VANTREL_JSONVIEWER_DARK_V_73" : "VANTREL_JSONVIEWER_DARK_V_73_2X";
  return unscaled ? "VANTREL_JSONVIEWER_WHITE_V_73" : "VANTREL_JSONVIEWER_WHITE_V_73_2X";
}

TAboutForm::TAboutForm() { FormCreate(); }

TAboutForm::~TAboutForm() {
  if (g_about == this) g_about = nullptr;
}

TAboutForm* TAboutForm::Current() { return g_about; }

// The order of steps matters. layout_ must exist before LoadLogo reads its density. The texts must
// be set before Layout measures the version field and the captions. LogoImage is only created by
// LoadLogo, so it must run before Layout puts it in place.
void TAboutForm::FormCreate() {
  g_about = this;
  OpenLink = [](const std::string& url) { OpenURLInBrowser(url); };
  layout_ = std::make_unique<FixedLayout>(*this);
  FixedLayout::OnWindowColor(
      {&VersionCaption, &CopyRightLabel, &ReportIssueLabel, &PrivacyPolicyLabel});
  gtk_entry_set_has_frame(VersionLabel.EntryWidget(), FALSE);
  gtk_editable_set_editable(GTK_EDITABLE(VersionLabel.EntryWidget()), FALSE);
  // No selection shows in the version field: the window, not the field, holds the focus.
  gtk_widget_set_can_focus(VersionLabel.Widget(), FALSE);
  SetupTexts();
  LoadLogo();
  WireLinks();
  SetLinkColors();
  Layout();

  OnShow = [this] { FormShow(); };
  OnClose = [this](widgets::CloseAction& action) { FormClose(action); };
  // A true result from FormShortCut stops GTK from passing Esc on to other handlers. Any other key
  // returns false and gets the window's normal handling.
  ConnectGuarded<gboolean(GtkWidget*, GdkEventKey*)>(
      Window(), "key-press-event",
      [this](GtkWidget*, GdkEventKey* e) -> gboolean { return FormShortCut(e->keyval); });
}

void TAboutForm::SetupTexts() {
  SetCaption(TextOr(AboutFormCaptionStr, "About"));
  CopyRightLabel.SetCaption(TextOr(AboutFormCopyRightStr, kCopyright));
  ReportIssueLabel.SetCaption(TextOr(AboutFormReportAnIssueStr, "Report an issue"));
  PrivacyPolicyLabel.SetCaption(TextOr(AboutFormPrivacyPolicyStr, "Privacy Policy"));
  VersionLabel.SetText(Settings().Version);
}

void TAboutForm::LoadLogo() {
  const bool dark = widgets::IsDarkTheme();
  logo_name_ = std::string(AboutLogoName(dark, layout_->pixels_per_inch()));
  // The density choice is read back from the name, so the picture that is drawn always matches
  // what LogoName reports.
  const bool twice = logo_name_.ends_with("_2X");
  // Centred, proportional, stretched into the logo's box.
  const int box_width = layout_->Scale(87);
  const int box_height = layout_->Scale(73);
  GdkPixbuf* picture = AboutLogoPixbuf(dark, twice);
  // Taking the smaller ratio keeps the proportions and fits both sides. For example, a 174 x 146
  // picture in a 130 x 109 box gives min(0.7471, 0.7466) = 0.7466 and is scaled to 130 x 109. Each
  // side is rounded to the nearest pixel and is never below 1.
  const double zoom =
      std::min(static_cast<double>(box_width) / gdk_pixbuf_get_width(picture),
               static_cast<double>(box_height) / gdk_pixbuf_get_height(picture));
  GdkPixbuf* shown = gdk_pixbuf_scale_simple(
      picture, std::max(1, static_cast<int>(gdk_pixbuf_get_width(picture) * zoom + 0.5)),
      std::max(1, static_cast<int>(gdk_pixbuf_get_height(picture) * zoom + 0.5)),
      GDK_INTERP_BILINEAR);
  // Both pixbufs are released once the image widget holds the scaled one. The size request keeps
  // the full box even when the picture fills only one side of it.
  g_object_unref(picture);
  LogoImage = gtk_image_new_from_pixbuf(shown);
  g_object_unref(shown);
  gtk_widget_set_size_request(LogoImage, box_width, box_height);
}

void TAboutForm::WireLinks() {
  auto wire = [this](widgets::Label& label, UIText url_text, const char* fallback) {
    label.SetFontStyle(false, true);
    label.OnMouseEnter = [&label] { label.SetCursor(widgets::Cursor::kHandPoint); };
    label.OnMouseLeave = [&label] { label.SetCursor(widgets::Cursor::kDefault); };
    // The address is looked up on each click, not when the link is wired. Nothing happens when
    // OpenLink has been cleared.
    label.OnClick = [this, url_text, fallback] {
      if (OpenLink) OpenLink(TextOr(url_text, fallback));
    };
  };
  wire(ReportIssueLabel, AboutFormReportAnIssueURLStr, kReportIssueURL);
  wire(PrivacyPolicyLabel, AboutFormPrivacyPolicyURLStr, kPrivacyPolicyURL);
}

void TAboutForm::SetLinkColors() {
  const int color = widgets::IsDarkTheme() ? kAboutLinkColorDark : kAboutLinkColorLight;
  ReportIssueLabel.SetFontColor(color);
  PrivacyPolicyLabel.SetFontColor(color);
}

void TAboutForm::Layout() {
  FixedLayout& l = *layout_;
  l.Put(LogoImage, l.Scale(30), l.Scale(25));
  // The version field starts at its design place; its caption ends a little before it.
  const int caption_width = FixedLayout::NaturalWidth(VersionCaption.Widget());
  // Example in design units: a caption 50 wide needs 30 + 50 + 6 = 86. That is more than 72, so
  // the field moves right to 86 and the caption still ends 6 before it.
  const int version_left = std::max(l.Scale(72), l.Scale(30) + caption_width + l.Scale(6));
  // As wide as the design says, wider when the version text needs it.
  gtk_entry_set_width_chars(VersionLabel.EntryWidget(),
                            static_cast<gint>(VersionLabel.Text().size()) + 1);
  VersionLabel.SetSizeRequest(
      std::max(l.Scale(133), FixedLayout::NaturalWidth(VersionLabel.Widget())), -1);
  // This centres the caption on the entry's row. An entry 30 high and a caption 18 high put the
  // caption at 112 + (30 - 18) / 2 = 118.
  const int caption_top = l.Scale(112) + (FixedLayout::NaturalHeight(VersionLabel.Widget()) -
                                          FixedLayout::NaturalHeight(VersionCaption.Widget())) /
                                             2;
  l.Put(VersionCaption.Widget(), version_left - l.Scale(6) - caption_width, caption_top);
  l.Put(VersionLabel.Widget(), version_left, l.Scale(112));
  // The line wraps inside its design width.
  gtk_label_set_line_wrap(CopyRightLabel.LabelWidget(), TRUE);
  gtk_widget_set_size_request(GTK_WIDGET(CopyRightLabel.LabelWidget()), l.Scale(226), -1);
  l.Put(CopyRightLabel.Widget(), l.Scale(30), l.Scale(200));
  const int links_top = std::max(l.Scale(256), l.Bottom(CopyRightLabel.Widget()) + l.Scale(8));
  l.Put(ReportIssueLabel.Widget(), l.Scale(30), links_top);
  // The second link keeps its design column unless the first link's text runs past it. It always
  // leaves a gap of at least 16 after the first link.
  l.Put(PrivacyPolicyLabel.Widget(),
        std::max(l.Scale(152), l.Right(ReportIssueLabel.Widget()) + l.Scale(16)), links_top);
  l.FixClientSize(l.Scale(kClientWidth), l.Scale(kClientHeight), l.Scale(kMargin));
}

void TAboutForm::FormShow() {
  // Nothing inside takes the keyboard: keys reach the window's own handler.
  gtk_window_set_focus(Window(), nullptr);
}

bool TAboutForm::FormShortCut(guint keyval) {
  if (keyval != GDK_Escape) return false;
  Close();
  return true;
}

void TAboutForm::FormClose(widgets::CloseAction& action) {
  // kFree makes closing destroy the form rather than hide it. Clearing g_about here lets
  // ShowAboutForm build a fresh form at once.
  action = widgets::CloseAction::kFree;
  if (g_about == this) g_about = nullptr;
}

void ShowAboutForm() {
  TAboutForm* form = TAboutForm::Current();
  if (!form) form = new TAboutForm();
  form->Show();
  // gtk_window_present also raises and focuses a window that is already open behind others.
  gtk_window_present(form->Window());
}

}  // namespace app
