// The main window's pure rules: the caption, the error texts, the window's own shortcut table,
// the placement of a window over any monitor layout, and the command-line reading of start-up.
#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "app/form_shortcut.h"
#include "app/main_form_texts.h"
#include "app/model/translation_tools.h"
#include "app/viewer_program.h"
#include "app/window_placement.h"

namespace app {
namespace {

using core::TVViewErrorType;
using widgets::Rect;

class EnglishTexts : public ::testing::Environment {
 public:
  void SetUp() override { ASSERT_TRUE(TranslateResources("en")); }
};
const auto* const kTexts = ::testing::AddGlobalTestEnvironment(new EnglishTexts);

TEST(MainFormCaption, DocumentPartBeforeTheBase) {
  const std::string base = "Vantrel JSON Viewer";
  struct Case {
    std::vector<std::string> names;
    bool has_provider;
    const char* expected;
  };
  const Case cases[] = {
      {{}, false, "Vantrel JSON Viewer"},
      // A provider whose load failed (invalid) shows the base alone, like no provider.
      {{"/tmp/data.json"}, false, "Vantrel JSON Viewer"},
      {{}, true, "Vantrel JSON Viewer"},
      {{"/tmp/data.json"}, true, "data.json - Vantrel JSON Viewer"},
      {{"data.json"}, true, "data.json - Vantrel JSON Viewer"},
      {{"C:\\docs\\win.json"}, true, "win.json - Vantrel JSON Viewer"},
      {{"/a/first.json", "/b/second.json", "/c/third.json"}, true,
       "first.json, ... - Vantrel JSON Viewer"},
      {{"/a/first.json", "/b/second.json"}, true, "first.json, ... - Vantrel JSON Viewer"},
      // A folder starts the caption with its own name, also when given with a trailing '/'.
      {{"/home/u/logs"}, true, "logs - Vantrel JSON Viewer"},
      {{"/home/u/logs/"}, true, "logs - Vantrel JSON Viewer"},
      {{"/home/u/logs/", "/x.json"}, true, "logs, ... - Vantrel JSON Viewer"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(MainFormCaption(base, c.has_provider ? &c.names : nullptr), c.expected);
  }
}

TEST(ViewErrorText, EveryKindShowsItsEnglishText) {
  struct Case {
    TVViewErrorType kind;
    const char* text;
  };
  const Case cases[] = {
      {TVViewErrorType::vveFileNotValid, "This file is not valid JSON data."},
      // No entry in the embedded texts: the caller's default.
      {TVViewErrorType::vvePasteFromClipboard, "Clipboard string is not a valid JSON"},
      {TVViewErrorType::vveFilesReadError,
       "Some files are not in the correct JSON format and cannot be opened as a union."},
      {TVViewErrorType::vveNoFilesError, "This directory is empty."},
      {TVViewErrorType::vveCopyToClipBoard, "Error in copying the result to clipboard."},
      {TVViewErrorType::vveExportToFile, "Error in exporting the result to file."},
      {TVViewErrorType::vveNone, "Error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ViewErrorText(c.kind), c.text);
  }
}

// A full disk or a depth is not a fault of the JSON: the known cause comes first, where it is
// read first, and the kind's text follows on a line of its own.
TEST(ViewErrorText, TheReasonOpensTheTextAndTheKindFollows) {
  const struct {
    TVViewErrorType kind;
    const char* detail;
    const char* text;
  } cases[] = {
      {TVViewErrorType::vveExportToFile, "cannot write /a/keep.json: No space left on device",
       "Cannot write /a/keep.json: No space left on device.\n"
       "Error in exporting the result to file."},
      {TVViewErrorType::vveFileNotValid,
       "The document is nested deeper than the 501 levels the viewer opens, at byte 501.",
       "The document is nested deeper than the 501 levels the viewer opens, at byte 501.\n"
       "This file is not valid JSON data."},
      {TVViewErrorType::vveFilesReadError,
       "The file /d/y.json is nested deeper than the 501 levels the viewer opens, at byte 9.",
       "The file /d/y.json is nested deeper than the 501 levels the viewer opens, at byte 9.\n"
       "Some files are not in the correct JSON format and cannot be opened as a union."},
      {TVViewErrorType::vveFileNotValid, "", "This file is not valid JSON data."},
  };
  for (const auto& c : cases) EXPECT_EQ(ViewErrorMessage(c.kind, c.detail), c.text) << c.detail;
}

TEST(FormShortCut, DecisionTable) {
  using A = FormShortCutAction;
  using widgets::kAlt;
  using widgets::kCtrl;
  using widgets::kShift;
  FormShortCutState all;  // every control enabled, the find box focused
  all.FindEditFocused = true;
  all.FindEditEnabled = true;
  all.NextFindEnabled = all.PrevFindEnabled = true;
  all.CaseSensitivityEnabled = all.RegexEnabled = true;
  FormShortCutState none;  // the welcome page: everything disabled, focus elsewhere
  FormShortCutState tree = all;
  tree.FindEditFocused = false;
  FormShortCutState pasted = none;  // the find box lost its focus by being disabled
  pasted.ClipboardItemHasShortCut = false;

  struct Case {
    const char* what;
    guint key;
    widgets::ShiftState shift;
    FormShortCutState state;
    FormShortCutDecision expected;
  };
  const Case cases[] = {
      {"F3", GDK_F3, 0, all, {A::kClickNextFind, true}},
      {"Shift+F3", GDK_F3, kShift, all, {A::kClickPrevFind, true}},
      {"Ctrl+F3 is F3", GDK_F3, kCtrl, tree, {A::kClickNextFind, true}},
      {"Ctrl+Shift+F3 is Shift+F3", GDK_F3, kCtrl | kShift, tree, {A::kClickPrevFind, true}},
      // Disabled buttons: the key is still taken, so the menu's Find Next never runs.
      {"F3, buttons disabled", GDK_F3, 0, none, {A::kNone, true}},
      {"Shift+F3, buttons disabled", GDK_F3, kShift, none, {A::kNone, true}},
      {"Enter in the find box", GDK_Return, 0, all, {A::kClickNextFind, true}},
      {"Shift+Enter in the find box", GDK_Return, kShift, all, {A::kClickPrevFind, true}},
      {"Enter in the tree", GDK_Return, 0, tree, {A::kNone, false}},
      {"Alt+C", GDK_c, kAlt, tree, {A::kToggleCaseSensitivity, true}},
      {"Alt+Shift+C", GDK_c, kAlt | kShift, tree, {A::kToggleCaseSensitivity, true}},
      {"Alt+C, no document", GDK_c, kAlt, none, {A::kNone, true}},
      {"Alt+R", GDK_r, kAlt, tree, {A::kToggleRegex, true}},
      {"Alt+R, no document", GDK_r, kAlt, none, {A::kNone, true}},
      // The menu's Copy Selection Value As > Formatted Value keeps its shortcut.
      {"Ctrl+Shift+Alt+C", GDK_c, kCtrl | kShift | kAlt, tree, {A::kNone, false}},
      {"Ctrl+Alt+R", GDK_r, kCtrl | kAlt, tree, {A::kNone, false}},
      {"C alone", GDK_c, 0, tree, {A::kNone, false}},
      {"Ctrl+V, find box disabled, shortcut away",
       GDK_v,
       kCtrl,
       pasted,
       {A::kLoadFromClipboard, true}},
      {"Ctrl+V, shortcut in place", GDK_v, kCtrl, none, {A::kNone, false}},
      {"Ctrl+V, find box enabled", GDK_v, kCtrl, all, {A::kNone, false}},
      {"V alone", GDK_v, 0, pasted, {A::kNone, false}},
      {"F5", GDK_F5, 0, all, {A::kNone, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(DecideFormShortCut(widgets::MakeShortCut(c.key, c.shift), c.state), c.expected);
  }
}

TEST(ShortCutText, ModifiersInMenuOrder) {
  using widgets::kAlt;
  using widgets::kCtrl;
  using widgets::kShift;
  using widgets::MakeShortCut;
  using widgets::ShortCutToText;
  EXPECT_EQ(ShortCutToText(MakeShortCut(GDK_N, kCtrl | kShift)), "Ctrl+Shift+N");
  EXPECT_EQ(ShortCutToText(MakeShortCut(GDK_e, kCtrl | kShift | kAlt)), "Ctrl+Shift+Alt+E");
  EXPECT_EQ(ShortCutToText(MakeShortCut(GDK_Right, kShift | kAlt)), "Shift+Alt+Right");
  EXPECT_EQ(ShortCutToText(MakeShortCut(GDK_comma, kCtrl)), "Ctrl+,");
  EXPECT_EQ(ShortCutToText(MakeShortCut(GDK_equal, kCtrl)), "Ctrl+=");
  EXPECT_EQ(ShortCutToText(MakeShortCut(GDK_F4, kAlt)), "Alt+F4");
  EXPECT_EQ(ShortCutToText(MakeShortCut(GDK_KP_Enter)), "Enter");
  EXPECT_EQ(ShortCutToText({}), "");
}

// Two monitors side by side, the second one 768 pixels high with a panel of 32 at its top.
std::vector<PlacementMonitor> TwoMonitors() {
  return {{{0, 0, 1920, 1080}, {0, 0, 1920, 1050}, 96},
          {{1920, 0, 1024, 768}, {1920, 32, 1024, 736}, 144}};
}

TEST(WindowPlacement, StoredPlacementKeptWhenItsCornerIsOnAMonitorThatCouldHoldIt) {
  const auto monitors = TwoMonitors();
  struct Case {
    const char* what;
    Rect stored;
    bool valid;
  };
  const Case cases[] = {
      {"first monitor", {100, 100, 800, 600}, true},
      {"top-left corner on the second monitor, fits there", {2000, 50, 900, 700}, true},
      {"exactly the second monitor", {1920, 0, 1024, 768}, true},
      {"corner on no monitor", {3000, 100, 800, 600}, false},
      {"corner above every monitor", {100, -5, 800, 600}, false},
      {"narrower than 400", {100, 100, 399, 600}, false},
      {"lower than 400", {100, 100, 800, 399}, false},
      {"overhangs the first monitor's right edge", {1500, 100, 800, 600}, true},
      {"overhangs onto the second monitor", {1900, 0, 1024, 768}, true},
      {"overhangs the bottom of the second monitor", {2000, 100, 800, 700}, true},
      {"corner on the last pixel of the second monitor", {2943, 767, 400, 400}, true},
      {"corner just right of the second monitor", {2944, 0, 400, 400}, false},
      {"corner just below the first monitor", {0, 1080, 400, 400}, false},
      {"corner left of every monitor", {-1, 0, 800, 600}, false},
      {"wider than the second monitor", {1920, 0, 1025, 768}, false},
      {"higher than the second monitor", {1920, 0, 1024, 769}, false},
      {"fits the first monitor but corner on the second, too high there", {2000, 0, 800, 900},
       false},
      {"exactly 400 x 400", {100, 100, 400, 400}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(PlacementIsValid(c.stored, monitors), c.valid);
    EXPECT_EQ(RestoredPlacement(c.stored, false, monitors),
              (c.valid ? c.stored : Rect{150, 150, 600, 800}));
  }
  EXPECT_FALSE(PlacementIsValid({0, 0, 800, 600}, {}));
}

TEST(WindowPlacement, FallbackIsClampedToTheWorkArea) {
  // 600 x 800 at 150, 150 does not fit a 768-pixel-high screen.
  const std::vector<PlacementMonitor> small = {{{0, 0, 1024, 768}, {0, 24, 1024, 744}, 96}};
  EXPECT_EQ(FallbackPlacement(small), (Rect{150, 24, 600, 744}));
  const std::vector<PlacementMonitor> tiny = {{{0, 0, 500, 400}, {0, 0, 500, 400}, 96}};
  EXPECT_EQ(FallbackPlacement(tiny), (Rect{0, 0, 500, 400}));
  EXPECT_EQ(FallbackPlacement(TwoMonitors()), (Rect{150, 150, 600, 800}));
  // Without a readable settings file the window is centred in the work area.
  EXPECT_EQ(RestoredPlacement({150, 150, 600, 800}, true, small), (Rect{212, 24, 600, 744}));
  EXPECT_EQ(RestoredPlacement({2000, 50, 900, 700}, true, TwoMonitors()),
            (Rect{1982, 50, 900, 700}));
}

// The default window holds at every density what it holds at 96 pixels per inch: the fallback's
// size is scaled to its monitor before it is clamped, and so are the settings' defaults read
// back from a file that no window has saved its placement to yet. A window's own placement is
// kept as stored, in the screen's pixels.
TEST(WindowPlacement, DefaultSizeFollowsTheDensity) {
  const auto screen = [](int ppi) {
    return std::vector<PlacementMonitor>{{{0, 0, 1280, 1024}, {0, 0, 1280, 1024}, ppi}};
  };
  struct Case {
    int ppi;
    Rect fallback;
  };
  for (const Case& c : {Case{96, {150, 150, 600, 800}}, Case{120, {150, 24, 750, 1000}},
                        Case{144, {150, 0, 900, 1024}}}) {
    SCOPED_TRACE(c.ppi);
    EXPECT_EQ(FallbackPlacement(screen(c.ppi)), c.fallback);
    EXPECT_EQ(RestoredPlacement({150, 150, 600, 800}, false, screen(c.ppi)), c.fallback);
    EXPECT_EQ(RestoredPlacement({3000, 0, 600, 800}, false, screen(c.ppi)), c.fallback);
    // The first start: no file, the window centred.
    const Rect centred = RestoredPlacement({150, 150, 600, 800}, true, screen(c.ppi));
    EXPECT_EQ(centred.width, c.fallback.width);
    EXPECT_EQ(centred.height, c.fallback.height);
    EXPECT_EQ(centred.left, (1280 - c.fallback.width) / 2);
    EXPECT_EQ(RestoredPlacement({100, 100, 700, 500}, false, screen(c.ppi)),
              (Rect{100, 100, 700, 500}));
  }
}

// Once a window manager framed the window, the program's own placement is fitted with its frame
// into the work area: a title bar must not push the status bar off the screen.
TEST(WindowPlacement, FrameIsFittedIntoTheWorkArea) {
  const Rect area{0, 24, 1280, 1000};
  struct Case {
    const char* what;
    Rect placed;
    int frame_width, frame_height;
    Rect fitted;
  };
  const Case cases[] = {
      {"no frame, fits", {190, 24, 900, 1000}, 0, 0, {190, 24, 900, 1000}},
      {"a title bar of 31", {190, 24, 900, 1000}, 2, 31, {190, 24, 900, 969}},
      {"fits with its frame", {150, 150, 600, 800}, 2, 31, {150, 150, 600, 800}},
      {"moved up before it shrinks", {150, 150, 600, 900}, 2, 31, {150, 93, 600, 900}},
      {"too wide", {0, 24, 1280, 600}, 10, 31, {0, 24, 1270, 600}},
      {"left of the work area", {-50, 30, 600, 800}, 2, 31, {0, 30, 600, 800}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(FitFrameIntoWorkArea(c.placed, c.frame_width, c.frame_height, area), c.fitted);
  }
}

TEST(WindowPlacement, CascadeStepFollowsThePreviousWindowsDensity) {
  const Rect previous{100, 80, 700, 500};
  const Rect window{0, 0, 640, 480};
  EXPECT_EQ(CascadedPlacement(previous, window, 96), (Rect{124, 104, 640, 480}));
  EXPECT_EQ(CascadedPlacement(previous, window, 144), (Rect{136, 116, 640, 480}));
  // 24 x 120 / 96 = 30; 24 x 100 / 96 = 25.
  EXPECT_EQ(CascadedPlacement(previous, window, 120), (Rect{130, 110, 640, 480}));
  EXPECT_EQ(CascadedPlacement(previous, window, 100), (Rect{125, 105, 640, 480}));
}

TEST(StartUp, LanguageOptionOfTheToolkit) {
  using V = std::vector<std::string>;
  EXPECT_EQ(LanguageOption(V{"--lang=de", "x.json"}), "de");
  EXPECT_EQ(LanguageOption(V{"-l", "fr"}), "fr");
  EXPECT_EQ(LanguageOption(V{"a.json", "--lang", "it"}), "it");
  EXPECT_EQ(LanguageOption(V{"--lang"}), std::nullopt);
  EXPECT_EQ(LanguageOption(V{"a.json"}), std::nullopt);
}

TEST(StartUp, CommandLineDocumentsNeedAnExistingFirstArgument) {
  const std::string dir = ::testing::TempDir() + "shell_rules_docs";
  ASSERT_EQ(std::system(("mkdir -p '" + dir + "'").c_str()), 0);
  const std::string file = dir + "/a.json";
  std::ofstream(file) << "{}";
  using V = std::vector<std::string>;
  EXPECT_EQ(CommandLineDocuments(V{}), V{});
  EXPECT_EQ(CommandLineDocuments(V{file, "/no/such"}), (V{file, "/no/such"}));
  EXPECT_EQ(CommandLineDocuments(V{dir, file}), (V{dir, file}));
  // A URL or a missing name first opens nothing, also when later names exist.
  EXPECT_EQ(CommandLineDocuments(V{"https://example.com/a.json", file}), V{});
  EXPECT_EQ(CommandLineDocuments(V{"/no/such", file}), V{});
}

}  // namespace
}  // namespace app
