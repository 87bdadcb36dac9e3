// The clipboard text, the save dialog and the open dialogs, for real under Xvfb.
#include <gtest/gtest.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#define EXPORT_TEST_LSAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define EXPORT_TEST_LSAN 1
#endif
#endif
#ifdef EXPORT_TEST_LSAN
#include <sanitizer/lsan_interface.h>
#endif

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "widgets/application.h"
#include "widgets/clipboard.h"
#include "widgets/gtk_environment.h"
#include "widgets/message_dialog.h"
#include "widgets/open_dialog.h"
#include "widgets/save_dialog.h"
#include "widgets/tree_host.h"

namespace widgets {
namespace {

using widgets_test::Pump;
using widgets_test::PumpUntil;
using widgets_test::ShownWindow;
using widgets_test::WhenShown;

class ScratchFolder {
 public:
  ScratchFolder()
      : path_(std::filesystem::temp_directory_path() /
              ("export_widgets_" + std::to_string(::getpid()))) {
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~ScratchFolder() { std::filesystem::remove_all(path_); }
  std::string Path() const { return path_.string(); }

 private:
  std::filesystem::path path_;
};

TEST(Clipboard, TextRoundTripsByteForByte) {
  const std::string texts[] = {"plain", "a\"b\\n\r\n\ttabs and \xC3\xA9",
                               std::string(3 << 20, 'x')};
  for (const std::string& text : texts) {
    ASSERT_TRUE(SetClipboardText(text));
    std::optional<std::string> read = ReadClipboardText();
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->size(), text.size());
    EXPECT_TRUE(*read == text);
  }
}

TEST(SaveDialog, FilterParsingAndMatching) {
  auto entries = SaveDialog::ParseFilter("JSON|*.json|XML|*.xml;*.XSD|Broken|");
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].Name, "JSON");
  EXPECT_EQ(entries[0].Patterns, std::vector<std::string>{"*.json"});
  EXPECT_EQ(entries[1].Patterns, (std::vector<std::string>{"*.xml", "*.XSD"}));
  struct Case {
    const char* name;
    const char* pattern;
    bool match;
  };
  for (const Case& c : {Case{"data.json", "*.json", true}, Case{"DATA.JSON", "*.json", true},
                        Case{"data.json5", "*.json", false}, Case{"noext", "*.*", true},
                        Case{"a.XSD", "*.xsd", true}}) {
    EXPECT_EQ(SaveDialog::MatchesPattern(c.name, c.pattern), c.match) << c.name << " " << c.pattern;
  }
}

TEST(SaveDialog, ProposesTheNameFolderAndFilterAndReturnsTheChosenPath) {
  Application app;
  ScratchFolder folder;
  SaveDialog dialog;
  dialog.FileName = "data - $.a - Formatted.xml";
  dialog.InitialDir = folder.Path();
  dialog.Filter = "JSON|*.json|XML|*.xml|CSV|*.csv";
  dialog.FilterIndex = 2;
  std::string folder_seen, filter_seen;
  WhenShown("Save As", [&](GtkWindow* w) {
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(w);
    // The chooser loads its folder in the background and holds back the answer until then.
    PumpUntil([&] {
      gchar* f = gtk_file_chooser_get_current_folder(chooser);
      if (f) folder_seen = f;
      g_free(f);
      return f != nullptr;
    });
    Pump(200);
    if (GtkFileFilter* filter = gtk_file_chooser_get_filter(chooser)) {
      filter_seen = gtk_file_filter_get_name(filter);
    }
    GSList* filters = gtk_file_chooser_list_filters(chooser);
    EXPECT_EQ(g_slist_length(filters), 3u);
    g_slist_free(filters);
    widgets_test::MaybeScreenshot("save_dialog");
    // The name entry holds the proposal: accepting it saves under that name.
    gtk_dialog_response(GTK_DIALOG(w), GTK_RESPONSE_ACCEPT);
  });
  ASSERT_TRUE(dialog.Execute(nullptr));
  EXPECT_EQ(folder_seen, folder.Path());
  EXPECT_EQ(filter_seen, "XML");
  EXPECT_EQ(dialog.FileName, folder.Path() + "/data - $.a - Formatted.xml");

  // Escape cancels.
  WhenShown("Save As", [](GtkWindow* w) {
    GtkWidget* focus = gtk_window_get_focus(w);
    widgets_test::SendKey(focus ? focus : GTK_WIDGET(w), GDK_Escape);
  });
  EXPECT_FALSE(dialog.Execute(nullptr));
  Pump(20);
  EXPECT_EQ(ShownWindow("Save As"), nullptr);
}

// The folder a file chooser shows once it has loaded it ("" for the "Recently Used" view).
std::string ShownFolder(GtkWindow* w) {
  std::string seen;
  PumpUntil([&] {
    gchar* f = gtk_file_chooser_get_current_folder(GTK_FILE_CHOOSER(w));
    if (f) seen = f;
    g_free(f);
    return f != nullptr;
  }, 2000);
  return seen;
}

TEST(OpenDialog, StartsInTheGivenFolderAndTellsTheFolderChosenFrom) {
  Application app;
  ScratchFolder folder;
  const std::string sub = folder.Path() + "/sub";
  std::filesystem::create_directories(sub);
  std::ofstream(sub + "/a.json") << "{}";
  for (const auto kind : {OpenDialog::Kind::kFiles, OpenDialog::Kind::kFolders}) {
    OpenDialog dialog;
    dialog.What = kind;
    dialog.Title = kind == OpenDialog::Kind::kFiles ? "Open" : "Open Folder";
    dialog.InitialDir = sub;
    std::string seen;
    WhenShown(dialog.Title.c_str(), [&](GtkWindow* w) {
      seen = ShownFolder(w);
      Pump(500);  // the listing fills in the background
      widgets_test::MaybeScreenshot(kind == OpenDialog::Kind::kFiles ? "open_dialog"
                                                                     : "open_folder_dialog");
      gtk_file_chooser_select_filename(GTK_FILE_CHOOSER(w), (sub + "/a.json").c_str());
      if (kind == OpenDialog::Kind::kFolders)
        gtk_file_chooser_set_filename(GTK_FILE_CHOOSER(w), sub.c_str());
      Pump(200);
      gtk_dialog_response(GTK_DIALOG(w), GTK_RESPONSE_ACCEPT);
    });
    ASSERT_TRUE(dialog.Execute(nullptr)) << dialog.Title;
    EXPECT_EQ(seen, sub) << dialog.Title;
    ASSERT_EQ(dialog.FileNames.size(), 1u) << dialog.Title;
    if (kind == OpenDialog::Kind::kFiles) {
      EXPECT_EQ(dialog.FileNames[0], sub + "/a.json");
      EXPECT_EQ(dialog.Folder, sub);
    } else {
      // A chosen folder is shown from the folder that holds it.
      EXPECT_EQ(dialog.FileNames[0], sub);
      EXPECT_EQ(dialog.Folder, folder.Path());
    }
  }
}

// The first widget below `top` whose type is named `type_name`, else nullptr.
GtkWidget* FindDescendant(GtkWidget* top, const char* type_name) {
  if (g_strcmp0(G_OBJECT_TYPE_NAME(top), type_name) == 0) return top;
  if (!GTK_IS_CONTAINER(top)) return nullptr;
  GtkWidget* found = nullptr;
  GList* children = gtk_container_get_children(GTK_CONTAINER(top));
  for (GList* l = children; l && !found; l = l->next)
    found = FindDescendant(GTK_WIDGET(l->data), type_name);
  g_list_free(children);
  return found;
}

// A full path typed into the location box chooses a file of another folder than the one shown:
// that file's folder is the one chosen from, where the next chooser starts.
TEST(OpenDialog, ATypedPathTellsItsOwnFolder) {
  Application app;
  ScratchFolder folder;
  const std::string shown = folder.Path() + "/shown";
  const std::string other = folder.Path() + "/other";
  std::filesystem::create_directories(shown);
  std::filesystem::create_directories(other);
  std::ofstream(shown + "/a.json") << "{}";
  std::ofstream(other + "/b.json") << "{}";
  OpenDialog dialog;
  dialog.InitialDir = shown;
  std::string seen;
  WhenShown("Open", [&](GtkWindow* w) {
    seen = ShownFolder(w);
    Pump(300);
    // The chooser's own Ctrl+L action opens the location box, which takes the focus.
    GtkWidget* chooser = FindDescendant(GTK_WIDGET(w), "GtkFileChooserDefault");
    if (chooser) g_signal_emit_by_name(chooser, "location-popup", "");
    if (!chooser || !PumpUntil([&] { return GTK_IS_ENTRY(gtk_window_get_focus(w)); }, 3000)) {
      ADD_FAILURE() << "no location box";
      gtk_dialog_response(GTK_DIALOG(w), GTK_RESPONSE_CANCEL);
      return;
    }
    gtk_entry_set_text(GTK_ENTRY(gtk_window_get_focus(w)), (other + "/b.json").c_str());
    Pump(200);
    widgets_test::SendKey(gtk_window_get_focus(w), GDK_Return);
  });
  ASSERT_TRUE(dialog.Execute(nullptr));
  EXPECT_EQ(seen, shown);
  EXPECT_EQ(dialog.FileNames, std::vector<std::string>{other + "/b.json"});
  EXPECT_EQ(dialog.Folder, other);
}

TEST(SaveDialog, AsksBeforeReplacingAFile) {
  Application app;
  ScratchFolder folder;
  std::ofstream(folder.Path() + "/old.json") << "old";
  SaveDialog dialog;
  dialog.FileName = "old.json";
  dialog.InitialDir = folder.Path();
  dialog.Filter = "JSON|*.json";
  bool asked = false;
  WhenShown("Save As", [&](GtkWindow* w) {
    PumpUntil([&] {
      gchar* f = gtk_file_chooser_get_current_folder(GTK_FILE_CHOOSER(w));
      g_free(f);
      return f != nullptr;
    });
    Pump(200);
    // GTK runs its overwrite question inside the response; answer it from a timer.
    g_timeout_add(
        100,
        [](gpointer p) -> gboolean {
          GList* tops = gtk_window_list_toplevels();
          for (GList* l = tops; l; l = l->next) {
            if (GTK_IS_MESSAGE_DIALOG(l->data) && GTK_WIDGET_VISIBLE(GTK_WIDGET(l->data))) {
              *static_cast<bool*>(p) = true;
              gtk_dialog_response(GTK_DIALOG(l->data), GTK_RESPONSE_CANCEL);
            }
          }
          g_list_free(tops);
          return FALSE;
        },
        &asked);
    gtk_dialog_response(GTK_DIALOG(w), GTK_RESPONSE_ACCEPT);
    // Declined: the chooser stays open; cancel it.
    g_timeout_add(
        300,
        [](gpointer d) -> gboolean {
          if (GtkWindow* still = ShownWindow("Save As"))
            gtk_dialog_response(GTK_DIALOG(still), GTK_RESPONSE_CANCEL);
          return FALSE;
        },
        nullptr);
  });
  {
#ifdef EXPORT_TEST_LSAN
    // GTK's icon theme keeps a copied icon name when the file list shows a file's icon; the
    // leak checker's quick stack walk cannot tell it from ours, so it looks away meanwhile.
    __lsan::ScopedDisabler gtk_icon_leak;
#endif
    EXPECT_FALSE(dialog.Execute(nullptr));
  }
  EXPECT_TRUE(asked);
}

}  // namespace
}  // namespace widgets
