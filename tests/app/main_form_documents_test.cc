// The main window's documents under Xvfb, with real files and real inotify: opening a missing
// file, one file, a folder and dropped files; the busy guard; the status texts of a load; the
// recent list; the clipboard; and reloading as each auto-refresh choice says, including a change
// made while the load reads.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/main_form.h"
#include "app/viewer_process.h"
#include "base/file_util.h"
#include "base/main_loop.h"
#include "core/json_provider.h"
#include "core/node_store.h"
#include "core/provider.h"
#include "tree/viewer.h"
#include "form_test_util.h"
#include "shell_fixture.h"
#include "watch/directory_monitor.h"
#include "widgets/file_drop.h"
#include "widgets/open_dialog.h"

namespace app_test {
namespace {

using app::TMainForm;

class DocumentsTest : public ShellTest {
 protected:
  // Longer than the quiet time after a change, with room for the watcher and the main loop.
  static constexpr int kAutoRefreshWait = 500;
  TMainForm* NewWindow() {
    TMainForm* w = app::CreateMainWindow();
    w->Show();
    Pump();
    return w;
  }
  // Replaces a file's text in place (the same inode, as an editor that saves in place).
  static void Rewrite(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
  }
  static int64_t Length(TMainForm* w) { return w->Provider() ? w->Provider()->DataLength() : -1; }
  int CountDialogs(const std::string& title) const {
    int n = 0;
    for (const auto& d : dialogs) n += d.title == title;
    return n;
  }
  // Answers the reload question with `answer` after a moment on screen (other events are
  // handled meanwhile, as while a real dialog is open), every other dialog with OK at once.
  void AnswerReloadWith(int answer) {
    widgets::SetMessageDialogHook(
        [this, answer](const widgets::MessageDialogRequest& r) -> std::optional<int> {
          dialogs.push_back(r);
          if (r.title != "Auto Reload") return widgets::kResultOk;
          Pump(150);
          return answer;
        });
  }
};

TEST_F(DocumentsTest, MissingFileShowsFileNotFoundAndKeepsTheDocumentAndItsMonitor) {
  const std::string a = WriteFile("a.json", R"({"a":1})");
  TMainForm* w = NewWindow();
  ASSERT_TRUE(w->OpenFiles({a}));
  const bool watching = w->Session().DirectoryMonitor()->Active();
  EXPECT_FALSE(w->OpenFile(ConfigFolder() + "missing.json"));
  // A folder is not a file either.
  EXPECT_FALSE(w->OpenFile(ConfigFolder()));
  ASSERT_EQ(dialogs.size(), 2u);
  EXPECT_EQ(dialogs[0].title, "Error");
  EXPECT_EQ(dialogs[0].text, "File not found");
  EXPECT_EQ(w->Provider()->FileNames(), std::vector<std::string>{a});
  EXPECT_EQ(w->Session().DirectoryMonitor()->Active(), watching);
  EXPECT_FALSE(w->Welcome().AllPanel().Visible());
}

TEST_F(DocumentsTest, OneFileOpensWithStatusTextsRecentEntryAndFileFilter) {
  const std::string text = R"({"a":[1,2,{"b":null}],"c":"x"})";
  const std::string a = WriteFile("a.json", text);
  TMainForm* w = NewWindow();
  std::vector<std::string> panel2;
  auto load = w->View()->OnLoadProgress;
  w->View()->OnLoadProgress = [&](int64_t size, int64_t read) {
    load(size, read);
    panel2.push_back(w->StatusBar().Main_sb().Panel(2).text);
  };
  // A relative name is taken against the current folder.
  char* cwd = getcwd(nullptr, 0);
  ASSERT_EQ(chdir(ConfigFolder().c_str()), 0);
  const bool ok = w->OpenFiles({"a.json"});
  ASSERT_EQ(chdir(cwd), 0);
  free(cwd);
  ASSERT_TRUE(ok);

  EXPECT_EQ(w->Provider()->FileNames(), std::vector<std::string>{a});
  EXPECT_EQ(w->Caption(), "a.json - Vantrel JSON Viewer");
  ASSERT_FALSE(panel2.empty());
  EXPECT_EQ(panel2.front(), "Read: 0.0%      ");
  EXPECT_EQ(panel2.back(), "Read: 100.0%      ");
  const widgets::StatusBar& status = w->StatusBar().Main_sb();
  EXPECT_EQ(status.Panel(0).text, "JSON");
  EXPECT_EQ(status.Panel(2).text.rfind("Load: ", 0), 0u);
  EXPECT_EQ(status.Panel(2).text.substr(status.Panel(2).text.size() - 8), "ms      ");
  // Once the statistics are complete: size, four blanks and the count.
  ASSERT_TRUE(PumpUntil([&] { return w->Provider()->MoreInfoIsAvailable(); }));
  Pump();
  EXPECT_EQ(status.Panel(1).text, "Size: " + std::to_string(text.size()) + "    Count: 6");
  EXPECT_EQ(w->StatusBar().OnQueryStatistics(),
            "Total: 6\nObject: 1\nArray: 1\nString: 1\nNumber: 2\nBoolean: 0\nNull: 1");
  // The recent list and its menu; the monitor filters the file's name in its folder.
  EXPECT_EQ(app::Settings().Recent.List().back(), a);
  EXPECT_TRUE(w->Item(app::CommandId::kFileOpenRecentMi)->Visible());
  EXPECT_EQ(w->Item(app::CommandId::kFileOpenRecentMi)->Items().front()->Caption(), a);
  EXPECT_EQ(w->Session().DirectoryMonitor()->FileNameFilter(), std::vector<std::string>{"a.json"});
  EXPECT_TRUE(w->Session().DirectoryMonitor()->Active());
  EXPECT_TRUE(w->Finder().Find_edt().Enabled());
  EXPECT_TRUE(w->Item(app::CommandId::kFileMi)->Enabled());
  EXPECT_TRUE(w->Item(app::CommandId::kEditMi)->Enabled());
}

// `bash scripts/run.sh` opens the bundled sample: its first view already shows what the viewer is
// for, many rows with values and containers of every kind and a long array, and it stays small.
TEST_F(DocumentsTest, TheBundledSampleShowsManyRowsAtOnce) {
  const char* data = std::getenv("VIEWER_TEST_DATA");
  ASSERT_NE(data, nullptr);
  const std::string sample = std::string(data) + "/../../resources/samples/sample.json";
  TMainForm* w = NewWindow();
  ASSERT_TRUE(w->OpenFiles({sample}));
  EXPECT_GE(w->Tree()->Store().Root()->ChildCount(), 10u);
  ASSERT_TRUE(PumpUntil([&] { return w->Provider()->MoreInfoIsAvailable(); }));
  const core::JSONInfoCounters& counts = w->JsonProvider()->Counters();
  for (const int64_t count : {counts.ObjectCount, counts.ArrayCount, counts.StringCount,
                              counts.BooleanCount, counts.NullCount})
    EXPECT_GT(count, 0);
  EXPECT_GE(counts.NumberCount, 100);
  EXPECT_LT(w->Provider()->DataLength(), 64 * 1024);
}

TEST_F(DocumentsTest, FolderAndDroppedFilesOpenTogetherWithoutTouchingTheRecentList) {
  const std::string folder = ConfigFolder() + "docs";
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  WriteFile("docs/one.json", R"({"one":1})");
  WriteFile("docs/two.jsonl", "{\"two\":2}\n{\"three\":3}\n");
  const std::string a = WriteFile("a.json", R"([1])");
  const std::string b = WriteFile("b.json", R"([2,3])");
  TMainForm* w = NewWindow();

  ASSERT_TRUE(w->OpenFiles({folder + "/"}));
  EXPECT_EQ(w->Tree()->Store().Root()->ChildCount(), 3u);
  EXPECT_TRUE(w->Session().DirectoryMonitor()->FileNameFilter().empty());
  ASSERT_EQ(w->Session().DirectoryMonitor()->Directories().size(), 1u);
  EXPECT_EQ(w->Caption(), "docs - Vantrel JSON Viewer");

  // A drop delivers its names from the main loop, in the order given.
  ASSERT_TRUE(w->DropTarget()->Drop("file://" + a + "\r\nfile://" + b + "\r\n"));
  ASSERT_TRUE(PumpUntil([&] { return w->Provider()->FileNames().size() == 2; }));
  EXPECT_EQ(w->Provider()->FileNames(), (std::vector<std::string>{a, b}));
  EXPECT_EQ(w->Tree()->Store().Root()->ChildCount(), 2u);
  EXPECT_EQ(w->Caption(), "a.json, ... - Vantrel JSON Viewer");
  EXPECT_TRUE(app::Settings().Recent.List().empty());
  EXPECT_FALSE(w->Item(app::CommandId::kFileOpenRecentMi)->Visible());

  // The same through the window's drag-and-drop signal, as a file manager's drop arrives.
  const std::string uris = "file://" + b + "\r\nfile://" + a + "\r\n";
  GtkSelectionData selection{};
  selection.target = gdk_atom_intern("text/uri-list", FALSE);
  selection.type = selection.target;
  selection.format = 8;
  selection.data = reinterpret_cast<guchar*>(const_cast<char*>(uris.c_str()));
  selection.length = static_cast<gint>(uris.size());
  GdkDragContext* context = gdk_drag_context_new();
  g_signal_emit_by_name(w->Window(), "drag-data-received", context, 10, 10, &selection, 1u, 0u);
  g_object_unref(context);
  ASSERT_TRUE(PumpUntil([&] { return w->Provider()->FileNames().front() == b; }));
  EXPECT_EQ(w->Provider()->FileNames(), (std::vector<std::string>{b, a}));

  // One dropped file opens as a single file.
  ASSERT_TRUE(w->DropTarget()->Drop("file://" + a));
  ASSERT_TRUE(PumpUntil([&] { return w->Provider()->FileNames().size() == 1; }));
  EXPECT_EQ(app::Settings().Recent.List(), std::vector<std::string>{a});
}

TEST_F(DocumentsTest, NoSecondLoadStartsWhileOneRuns) {
  const std::string a = WriteFile("a.json", R"({"a":1})");
  const std::string b = WriteFile("b.json", R"({"b":2})");
  TMainForm* w = NewWindow();
  int refused = 0;
  bool dropped = true;
  auto load = w->View()->OnLoadProgress;
  w->View()->OnLoadProgress = [&](int64_t size, int64_t read) {
    load(size, read);
    // Every way in while the first load runs.
    refused += !w->OpenFiles({b});
    refused += !w->OpenFile(b);
    refused += !w->ReloadDocument();
    refused += !w->LoadFromClipboard();
    dropped = w->DropTarget()->Drop("file://" + b);
    EXPECT_FALSE(w->Item(app::CommandId::kEditMi)->Enabled());
    EXPECT_FALSE(w->Item(app::CommandId::kFileOpenMi)->Enabled());
    EXPECT_TRUE(w->Item(app::CommandId::kFileCloseMi)->Enabled());
  };
  ASSERT_TRUE(w->OpenFiles({a}));
  w->View()->OnLoadProgress = load;
  EXPECT_GE(refused, 4);
  EXPECT_EQ(refused % 4, 0);
  EXPECT_FALSE(dropped);
  Pump(100);
  EXPECT_EQ(w->Provider()->FileNames(), std::vector<std::string>{a});
  EXPECT_TRUE(w->DropTarget()->Accepting());
}

// A file large enough for the parallel read (64 MiB): an exception from the window's progress
// handler while the other readers run comes back out of the open, as for a small file, and one
// raised under a drop is reported from the main loop; the process goes on and the window is not
// left busy.
TEST_F(DocumentsTest, ExceptionFromTheProgressOfALargeLoadReachesTheCaller) {
  std::string text(base::kParallelReadMinimum + 1, ' ');
  text.front() = '[';
  text.back() = ']';
  const std::string big = WriteFile("big.json", text);
  text = std::string();
  const std::string a = WriteFile("a.json", R"({"a":1})");
  TMainForm* w = NewWindow();
  std::vector<std::string> reported;
  base::SetCallbackErrorHandler([&](const char* what) { reported.push_back(what); });
  auto load = w->View()->OnLoadProgress;
  int calls = 0;
  w->View()->OnLoadProgress = [&](int64_t size, int64_t read) {
    load(size, read);
    if (size > 1000 && ++calls == 2) throw std::runtime_error("progress failed");
  };
  EXPECT_THROW(w->OpenFile(big), std::runtime_error);
  EXPECT_EQ(calls, 2);
  EXPECT_FALSE(w->Loading());
  calls = 0;
  ASSERT_TRUE(w->DropTarget()->Drop("file://" + big));
  ASSERT_TRUE(PumpUntil([&] { return !reported.empty(); }));
  base::SetCallbackErrorHandler(nullptr);
  EXPECT_EQ(reported, std::vector<std::string>{"progress failed"});
  EXPECT_FALSE(w->Loading());
  ASSERT_TRUE(w->OpenFile(a));
  EXPECT_EQ(w->Provider()->FileNames(), std::vector<std::string>{a});
}

TEST_F(DocumentsTest, ClipboardListOfFilesOrPastedDocument) {
  const std::string a = WriteFile("a.json", R"({"a":1})");
  const std::string b = WriteFile("b.json", R"({"b":2})");
  TMainForm* w = NewWindow();
  std::string clipboard;
  w->View()->ReadClipboardText = [&clipboard](std::string& text) {
    text = clipboard;
    return true;
  };
  clipboard = "file://" + a + "\n\nfile://" + b + "\n";
  ASSERT_TRUE(w->LoadFromClipboard());
  EXPECT_EQ(w->Provider()->FileNames(), (std::vector<std::string>{a, b}));
  EXPECT_TRUE(w->Item(app::CommandId::kViewRefreshDataMi)->Enabled());

  // JSON that begins with a comment is a document, not a path.
  clipboard = "// pasted\n{\"pasted\": [1, 2]}";
  ASSERT_TRUE(w->LoadFromClipboard());
  EXPECT_EQ(w->RefreshKind(), app::DocumentKind::kClipboard);
  EXPECT_EQ(w->Caption().rfind("Clipboard (", 0), 0u);
  EXPECT_EQ(w->Caption().back(), ')');
  // A pasted document cannot be refreshed, whatever node is focused.
  EXPECT_FALSE(w->Item(app::CommandId::kViewRefreshDataMi)->Enabled());
  auto* tree = w->Tree();
  tree->SetFocusedNode(tree->Store().Root()->FirstChild());
  EXPECT_FALSE(w->Item(app::CommandId::kViewRefreshDataMi)->Enabled());
  const int64_t length = Length(w);
  w->RunCommand(app::CommandId::kViewRefreshDataMi);
  EXPECT_EQ(Length(w), length);
  EXPECT_EQ(w->RefreshKind(), app::DocumentKind::kClipboard);

  // Text that is not JSON: the error dialog and the welcome page.
  clipboard = "not json at all";
  dialogs.clear();
  EXPECT_FALSE(w->LoadFromClipboard());
  ASSERT_EQ(dialogs.size(), 1u);
  EXPECT_EQ(dialogs[0].text, "Clipboard string is not a valid JSON");
  EXPECT_TRUE(w->Welcome().AllPanel().Visible());
}

// A document deeper than the reader opens may be good JSON: its error dialog says the depth first,
// before the kind's text, from a file, a folder and the clipboard alike.
TEST_F(DocumentsTest, ADocumentTooDeepSaysSoFirst) {
  const std::string deep = std::string(600, '[') + std::string(600, ']');
  const std::string file = WriteFile("deep.json", deep);
  ASSERT_EQ(mkdir((ConfigFolder() + "logs").c_str(), 0700), 0);
  const std::string in_folder = WriteFile("logs/deep.json", deep);
  TMainForm* w = NewWindow();
  std::string clipboard = deep;
  w->View()->ReadClipboardText = [&clipboard](std::string& text) {
    text = clipboard;
    return true;
  };
  const std::string depth = " nested deeper than the 501 levels the viewer opens, at byte 501.\n";
  const struct {
    const char* what;
    std::function<bool()> open;
    std::string text;
  } cases[] = {
      {"a file", [&] { return w->OpenFiles({file}); },
       "The document is" + depth + "This file is not valid JSON data."},
      {"a folder", [&] { return w->OpenFiles({ConfigFolder() + "logs"}); },
       "The file " + in_folder + " is" + depth +
           "Some files are not in the correct JSON format and cannot be opened as a union."},
      {"the clipboard", [&] { return w->LoadFromClipboard(); },
       "The document is" + depth + "Clipboard string is not a valid JSON"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    dialogs.clear();
    EXPECT_FALSE(c.open());
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].text, c.text);
    EXPECT_TRUE(w->Welcome().AllPanel().Visible());
  }
}

TEST_F(DocumentsTest, RecentMenuShowsTheNewestFirstAndOpensItsEntry) {
  const std::string a = WriteFile("a.json", R"({"a":1})");
  const std::string b = WriteFile("b.json", R"({"b":2})");
  TMainForm* w = NewWindow();
  ASSERT_TRUE(w->OpenFiles({a}));
  ASSERT_TRUE(w->OpenFiles({b}));
  TMainForm* other = NewWindow();
  for (TMainForm* window : {w, other}) {
    const auto& items = window->Item(app::CommandId::kFileOpenRecentMi)->Items();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0]->Caption(), b);
    EXPECT_EQ(items[1]->Caption(), a);
  }
  other->Item(app::CommandId::kFileOpenRecentMi)->Items()[1]->Click();
  EXPECT_EQ(other->Provider()->FileNames(), std::vector<std::string>{a});
  EXPECT_EQ(app::Settings().Recent.List().back(), a);
}

// A stored list longer than its limit stays as stored until the next add, but the menu shows
// only the newest Limit entries, and never more than a hundred however large the limit; the Tag
// of each still names its place in the stored list.
TEST_F(DocumentsTest, RecentMenuShowsAtMostTheLimitOfALongStoredList) {
  std::string list;
  constexpr int kStored = 100000;
  for (int i = 0; i < kStored; ++i) list += (i ? ",\"/f" : "\"/f") + std::to_string(i) + "\"";
  for (const auto& [limit, shown] : {std::pair{10, 10}, std::pair{kStored, 100}}) {
    SCOPED_TRACE(limit);
    WriteConfig(R"({"Recent": {"List": [)" + list + "], \"Limit\": " + std::to_string(limit) +
                "}}");
    TMainForm* w = NewWindow();
    EXPECT_EQ(app::Settings().Recent.List().size(), static_cast<size_t>(kStored));
    const auto& items = w->Item(app::CommandId::kFileOpenRecentMi)->Items();
    ASSERT_EQ(items.size(), static_cast<size_t>(shown));
    EXPECT_EQ(items.front()->Caption(), "/f" + std::to_string(kStored - 1));
    EXPECT_EQ(items.back()->Caption(), "/f" + std::to_string(kStored - shown));
    EXPECT_EQ(items.back()->Tag, kStored - shown);
    w->Close();
    Pump();
  }
}

TEST_F(DocumentsTest, OpenDialogOpensOneFileAloneAndSeveralTogether) {
  const std::string a = WriteFile("a.json", R"({"a":1})");
  const std::string b = WriteFile("b.json", R"({"b":2})");
  TMainForm* w = NewWindow();
  std::vector<std::string> answer = {a};
  std::string filter;
  widgets::OpenDialog::SetHook(
      [&](const widgets::OpenDialog& d) -> std::optional<std::vector<std::string>> {
        filter = d.Filter;
        return answer;
      });
  w->Item(app::CommandId::kFileOpenMi)->Click();
  EXPECT_EQ(w->Provider()->FileNames(), std::vector<std::string>{a});
  EXPECT_EQ(filter,
            "JSON files|*.json;*.ndjson;*.jsonl|JSON|*.json|JSON Stream|*.ndjson;*.jsonl|"
            "All types|*.*");
  answer = {a, b};
  w->Welcome().Main2Label().OnClick();
  EXPECT_EQ(w->Provider()->FileNames(), (std::vector<std::string>{a, b}));
  EXPECT_EQ(app::Settings().Recent.List(), std::vector<std::string>{a});
  widgets::OpenDialog::SetHook({});
}

// Each chooser starts in the folder chosen from last (in any window), else in the folder of the
// window's document, else at home; never in GTK's "Recently Used" view.
TEST_F(DocumentsTest, ChoosersStartInTheLastFolderUsedElseTheDocumentsElseHome) {
  const std::string d1 = ConfigFolder() + "d1", d2 = ConfigFolder() + "d2";
  const std::string gone = ConfigFolder() + "gone";
  for (const std::string& d : {d1, d2, gone}) ASSERT_EQ(mkdir(d.c_str(), 0700), 0);
  const std::string a = WriteFile("d1/a.json", R"({"a":1})");
  const std::string b = WriteFile("d2/b.json", R"({"b":2})");
  std::vector<std::string> starts;
  std::optional<std::vector<std::string>> answer;
  widgets::OpenDialog::SetHook(
      [&](const widgets::OpenDialog& d) -> std::optional<std::vector<std::string>> {
        starts.push_back(d.InitialDir);
        return answer;
      });
  TMainForm* w = NewWindow();
  // A folder chosen from earlier that no longer exists does not count.
  answer = std::vector<std::string>{gone + "/none.json"};
  w->Item(app::CommandId::kFileOpenMi)->Click();
  ASSERT_EQ(rmdir(gone.c_str()), 0);
  TMainForm* fresh = NewWindow();
  answer = std::nullopt;  // cancelled choosers change nothing
  fresh->Item(app::CommandId::kFileOpenMi)->Click();
  fresh->Item(app::CommandId::kFileOpenDirectoryMi)->Click();
  ASSERT_TRUE(fresh->OpenFiles({a}));
  fresh->Item(app::CommandId::kFileOpenDirectoryMi)->Click();
  // Choosing from d2 makes d2 the start of every chooser, in every window.
  answer = std::vector<std::string>{b};
  fresh->Item(app::CommandId::kFileOpenMi)->Click();
  ASSERT_TRUE(fresh->OpenFiles({a}));
  answer = std::nullopt;
  fresh->Item(app::CommandId::kFileOpenMi)->Click();
  w->Item(app::CommandId::kFileOpenDirectoryMi)->Click();
  widgets::OpenDialog::SetHook({});
  const std::string home = g_get_home_dir();
  EXPECT_EQ(starts, (std::vector<std::string>{starts[0], home, home, d1, d1, d2, d2}));
}

TEST_F(DocumentsTest, StatisticsHintOverTheSizePanelOnly) {
  const std::string a = WriteFile("a.jsonl", "{\"a\":1}\n{\"a\":2}\n{\"a\":3}\n");
  TMainForm* w = NewWindow();
  // The mouse moves over the bar as its control reports it.
  widgets::StatusBar& status = w->StatusBar().Main_sb();
  status.OnMouseMove(status.Panel(0).width + 2, 5);
  EXPECT_EQ(status.BarHint(), "");  // no document yet
  ASSERT_TRUE(w->OpenFiles({a}));
  ASSERT_TRUE(PumpUntil([&] { return w->Provider()->MoreInfoIsAvailable(); }));
  Pump();
  EXPECT_EQ(status.Panel(1).text, "Size: 24    Count: 3    Lines: 3");
  const int panel1 = status.Panel(0).width + 2;
  status.OnMouseMove(panel1, 5);
  EXPECT_EQ(status.BarHint(),
            "Total: 3\nObject: 0\nArray: 0\nString: 0\nNumber: 3\nBoolean: 0\nNull: 0\nLine: 3");
  status.OnMouseMove(1, 5);
  EXPECT_EQ(status.BarHint(), "");
  status.OnMouseMove(status.Panel(0).width + status.Panel(1).width + 1, 5);
  EXPECT_EQ(status.BarHint(), "");
}

// --- Auto-refresh ------------------------------------------------------------------------------

struct RefreshCase {
  const char* what;
  const char* config;  // the AutoRefresh section
  bool reload_at_once;
  bool reload_on_activation;
  int questions;  // the reload question for the two changes made one after the other
};

class AutoRefreshTest : public DocumentsTest, public ::testing::WithParamInterface<RefreshCase> {};

TEST_P(AutoRefreshTest, ChangeOfTheOpenFile) {
  const RefreshCase& c = GetParam();
  WriteConfig(std::string(R"({"AutoRefresh":)") + c.config + "}");
  AnswerReloadWith(widgets::kResultYes);
  const std::string a = WriteFile("a.json", R"({"needle":1})");
  TMainForm* w = NewWindow();
  ASSERT_TRUE(w->OpenFiles({a}));
  w->Finder().Find_edt().SetText("needle");
  ASSERT_TRUE(PumpUntil([&] { return !w->View()->FindRunning(); }));
  EXPECT_EQ(w->View()->FindCount(), 1);

  const std::string changed = R"({"needle":2,"more":"needle"})";
  const int64_t new_length = static_cast<int64_t>(changed.size());
  // Waits for what should happen at once, then a moment for anything that should not.
  auto settle = [&](const std::function<bool()>& happened) {
    if (c.reload_at_once) PumpUntil(happened);
    Pump(150);
  };
  Rewrite(a, changed);
  settle([&] { return Length(w) == new_length; });
  Rewrite(a, changed);  // a second change
  settle([&] { return CountDialogs("Auto Reload") >= c.questions; });
  EXPECT_EQ(Length(w) == new_length, c.reload_at_once) << c.what;
  EXPECT_EQ(CountDialogs("Auto Reload"), c.reload_at_once ? c.questions : 0) << c.what;

  w->ApplicationOnActivate();
  Pump(100);
  w->ApplicationOnActivate();
  Pump(100);
  EXPECT_EQ(Length(w) == new_length, c.reload_at_once || c.reload_on_activation) << c.what;
  EXPECT_EQ(CountDialogs("Auto Reload"), c.questions) << c.what;
  EXPECT_FALSE(w->Session().PendingRefresh());
  if (Length(w) == new_length) {
    // The search text came back and the search ran again on the new text.
    EXPECT_EQ(w->Finder().Find_edt().Text(), "needle");
    ASSERT_TRUE(
        PumpUntil([&] { return !w->View()->FindRunning() && w->View()->FindCount() == 2; }));
    EXPECT_EQ(w->Finder().FindResult_lbl().Caption(), "1/2");
  }
  if (c.questions > 0) {
    EXPECT_EQ(dialogs.back().text,
              "This file has been modified by another application\r\nReload it?");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Modes, AutoRefreshTest,
    ::testing::Values(
        // Nothing, ever.
        RefreshCase{"Never", R"({"Active":false,"Silent":true,"Instant":true})", false, false, 0},
        // One question at the next activation, for both changes.
        RefreshCase{"Needs confirmation", R"({"Active":true,"Silent":false,"Instant":false})",
                    false, true, 1},
        RefreshCase{"On focus", R"({"Active":true,"Silent":true,"Instant":false})", false, true,
                    0},
        RefreshCase{"Always", R"({"Active":true,"Silent":true,"Instant":true})", true, false, 0},
        // A question for each change, none at the activation.
        RefreshCase{"Asked at once", R"({"Active":true,"Silent":false,"Instant":true})", true,
                    false, 2}));

TEST_F(DocumentsTest, AnsweringNoKeepsTheDocumentAndAsksAgainOnlyForANewChange) {
  WriteConfig(R"({"AutoRefresh":{"Active":true,"Silent":false,"Instant":true}})");
  AnswerReloadWith(widgets::kResultNo);
  const std::string a = WriteFile("a.json", R"({"a":1})");
  TMainForm* w = NewWindow();
  ASSERT_TRUE(w->OpenFiles({a}));
  Rewrite(a, R"({"a":22})");
  ASSERT_TRUE(PumpUntil([&] { return CountDialogs("Auto Reload") == 1; }));
  Pump(200);
  EXPECT_EQ(CountDialogs("Auto Reload"), 1);
  EXPECT_EQ(Length(w), 7);
  Rewrite(a, R"({"a":333})");
  ASSERT_TRUE(PumpUntil([&] { return CountDialogs("Auto Reload") == 2; }));
}

// A writer that writes half of the file, pauses and writes the rest: the window waits until the
// file has been quiet, so it reloads the whole new text instead of failing on the half.
TEST_F(DocumentsTest, InstantRefreshWaitsForAWriterThatPausesInsideOneSave) {
  WriteConfig(R"({"AutoRefresh":{"Active":true,"Silent":true,"Instant":true}})");
  const std::string a = WriteFile("a.json", R"({"a":1})");
  TMainForm* w = NewWindow();
  ASSERT_TRUE(w->OpenFiles({a}));
  const std::string whole = R"({"a":1,"b":[1,2,3],"c":"text"})";
  const int fd = ::open(a.c_str(), O_WRONLY | O_TRUNC);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::write(fd, whole.data(), whole.size() / 2), static_cast<ssize_t>(whole.size() / 2));
  Pump(120);  // the writer's pause, shorter than the quiet time
  const size_t rest = whole.size() - whole.size() / 2;
  ASSERT_EQ(::write(fd, whole.data() + whole.size() / 2, rest), static_cast<ssize_t>(rest));
  ::close(fd);
  ASSERT_TRUE(PumpUntil([&] { return Length(w) == static_cast<int64_t>(whole.size()); }));
  EXPECT_TRUE(dialogs.empty()) << dialogs.front().text;
  EXPECT_NE(w->Provider(), nullptr);
  EXPECT_FALSE(w->Welcome().AllPanel().Visible());
}

// A log that grows a line every 150 ms never rests for the quiet time: "Always" still reloads
// it about once a second while it grows, not only once it stops.
TEST_F(DocumentsTest, AlwaysRefreshFollowsALogThatNeverRests) {
  WriteConfig(R"({"AutoRefresh":{"Active":true,"Silent":true,"Instant":true}})");
  const std::string log = WriteFile("log.jsonl", "{\"n\":0}\n{\"n\":1}\n");
  TMainForm* w = NewWindow();
  ASSERT_TRUE(w->OpenFiles({log}));
  auto shown = [&] { return w->Tree() ? w->Tree()->Store().Root()->ChildCount() : 0u; };
  ASSERT_EQ(shown(), 2u);
  const int fd = ::open(log.c_str(), O_WRONLY | O_APPEND);
  ASSERT_GE(fd, 0);
  std::vector<uint32_t> seen;  // what the window showed before each write
  uint32_t lines = 2;
  for (; lines < 18; ++lines) {  // about 2.4 s
    seen.push_back(shown());
    const std::string line = "{\"n\":" + std::to_string(lines) + "}\n";
    ASSERT_EQ(::write(fd, line.data(), line.size()), static_cast<ssize_t>(line.size()));
    Pump(150);
  }
  ::close(fd);
  // Two reloads at least while the writes went on, each showing the lines written so far.
  std::vector<uint32_t> counts = seen;
  counts.erase(std::unique(counts.begin(), counts.end()), counts.end());
  EXPECT_GE(counts.size(), 3u) << ::testing::PrintToString(seen);
  for (size_t i = 0; i < seen.size(); ++i) EXPECT_LE(seen[i], i + 2);
  ASSERT_TRUE(PumpUntil([&] { return shown() == lines; }));
  EXPECT_TRUE(dialogs.empty()) << dialogs.front().text;
}

// A reload meets a file whose writer has not finished: the half-written last line of a log, or
// a document rewritten in place that is not all there yet. The document shown stays, with no
// error; once the writer finishes, that change reloads it.
TEST_F(DocumentsTest, UnfinishedFileKeepsTheDocumentUntilTheWriterFinishes) {
  WriteConfig(R"({"AutoRefresh":{"Active":true,"Silent":true,"Instant":true}})");
  const struct {
    const char* name;
    const char* text;
    const char* written;   // replaces the text, in place
    const char* finished;  // appended later
  } cases[] = {
      {"log.jsonl", "{\"n\":0}\n{\"n\":1}\n", "{\"n\":0}\n{\"n\":1}\n{\"n\":2,\"t\":\"ha",
       "lf\"}\n"},
      {"doc.json", "{\"a\":1}", "{\n  \"a\": 1,\n  \"b\": [1,\n", "  2]\n}\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    dialogs.clear();
    const std::string path = WriteFile(c.name, c.text);
    TMainForm* w = NewWindow();
    ASSERT_TRUE(w->OpenFiles({path}));
    const uint32_t children = w->Tree()->Store().Root()->ChildCount();
    Rewrite(path, c.written);
    Pump(kAutoRefreshWait);
    EXPECT_TRUE(dialogs.empty()) << dialogs.front().text;
    ASSERT_NE(w->Provider(), nullptr);
    EXPECT_EQ(Length(w), static_cast<int64_t>(std::string(c.text).size()));
    EXPECT_EQ(w->Tree()->Store().Root()->ChildCount(), children);
    EXPECT_FALSE(w->Welcome().AllPanel().Visible());

    std::ofstream(path, std::ios::binary | std::ios::app) << c.finished;
    const int64_t whole = static_cast<int64_t>(std::string(c.written).size() +
                                               std::string(c.finished).size());
    ASSERT_TRUE(PumpUntil([&] { return Length(w) == whole; }));
    EXPECT_TRUE(dialogs.empty()) << dialogs.front().text;
    w->Close();
    Pump();
  }
}

TEST_F(DocumentsTest, DeletingTheOpenFileNeitherReloadsNorCloses) {
  WriteConfig(R"({"AutoRefresh":{"Active":true,"Silent":true,"Instant":true}})");
  const std::string a = WriteFile("a.json", R"({"a":1})");
  TMainForm* w = NewWindow();
  ASSERT_TRUE(w->OpenFiles({a}));
  ASSERT_EQ(unlink(a.c_str()), 0);
  Pump(250);
  ASSERT_NE(w->Provider(), nullptr);
  EXPECT_EQ(Length(w), 7);
  EXPECT_FALSE(w->Welcome().AllPanel().Visible());
  EXPECT_TRUE(dialogs.empty());
}

TEST_F(DocumentsTest, ChangeWhileTheLoadReadsIsReloadedOnceAfterIt) {
  WriteConfig(R"({"AutoRefresh":{"Active":true,"Silent":true,"Instant":true}})");
  const std::string a = WriteFile("a.json", R"({"a":1})");
  TMainForm* w = NewWindow();
  int loads = 0;
  bool changed = false;
  auto load = w->View()->OnLoadProgress;
  w->View()->OnLoadProgress = [&](int64_t size, int64_t read) {
    load(size, read);
    if (read == 0) ++loads;
  };
  auto scan = w->View()->OnScanProgress;
  w->View()->OnScanProgress = [&](core::TVView* view, double percent) {
    scan(view, percent);
    // The text has been read: change the file now, twice, and let the watcher see it.
    if (percent == 1 && !changed) {
      changed = true;
      Rewrite(a, R"({"a":22})");
      Rewrite(a, R"({"a":333})");
      Pump(300);
    }
  };
  ASSERT_TRUE(w->OpenFiles({a}));
  EXPECT_EQ(Length(w), 7);
  ASSERT_TRUE(PumpUntil([&] { return Length(w) == 9; }));
  Pump(250);
  // The old text first, then one reload for both changes.
  EXPECT_EQ(loads, 2);
  EXPECT_EQ(Length(w), 9);
}

TEST_F(DocumentsTest, ReloadWhoseFolderVanishedSaysAutoRefreshIsOff) {
  const std::string folder = ConfigFolder() + "gone";
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  const std::string a = WriteFile("gone/a.json", R"({"a":1})");
  TMainForm* w = NewWindow();
  ASSERT_TRUE(w->OpenFiles({a}));
  ASSERT_EQ(unlink(a.c_str()), 0);
  ASSERT_EQ(rmdir(folder.c_str()), 0);
  // The reload fails (its error dialog), the empty tree stays, and the status bar says that the
  // document is not followed any more.
  w->RunCommand(app::CommandId::kViewRefreshDataMi);
  ASSERT_EQ(dialogs.size(), 1u);
  // The system's reason comes first: the file is gone, its JSON is not at fault.
  EXPECT_EQ(dialogs[0].text,
            "Cannot open " + a + ": No such file or directory.\nThis file is not valid JSON data.");
  EXPECT_FALSE(w->Welcome().AllPanel().Visible());
  EXPECT_FALSE(w->Session().DirectoryMonitor()->Active());
  EXPECT_EQ(w->StatusBar().Main_sb().Panel(2).text,
            "Auto-refresh off: the files cannot be watched  ");
}

// With no inotify watch left, the document is shown and the status bar says that auto-refresh
// is off because of the watch limit, while the sizes and lines beside that text stay readable.
// The limit is lowered in a user namespace of a child run of this test.
constexpr char kWatchLimitVariable[] = "DOCUMENTS_TESTS_NO_WATCHES";

TEST_F(DocumentsTest, WatchLimitIsNamedAndTheSizesStayReadable) {
  if (std::getenv(kWatchLimitVariable)) {
    std::string lines;
    for (int i = 0; i < 1234; ++i) lines += "{\"n\":" + std::to_string(i) + "}\n";
    const std::string log = WriteFile("log.jsonl", lines);
    TMainForm* w = NewWindow();
    w->SetBounds({0, 0, 600, 400});
    Pump();
    ASSERT_TRUE(w->OpenFiles({log}));
    widgets::StatusBar& bar = w->StatusBar().Main_sb();
    ASSERT_TRUE(PumpUntil([&] { return bar.Panel(1).text.find("Lines:") != std::string::npos; }));
    Pump(100);
    EXPECT_TRUE(dialogs.empty()) << dialogs.front().text;
    EXPECT_FALSE(w->Session().DirectoryMonitor()->Active());
    EXPECT_EQ(bar.Panel(2).text, "Auto-refresh off: inotify watch limit  ");
    EXPECT_NE(bar.Panel(2).hint.find("fs.inotify.max_user_watches"), std::string::npos)
        << bar.Panel(2).hint;
    // In a window of the default width (600 pixels) both texts are whole.
    EXPECT_GE(bar.PanelRect(1).width, bar.TextWidth(bar.Panel(1).text));
    EXPECT_GE(bar.PanelRect(2).width, bar.TextWidth(bar.Panel(2).text));
    SaveScreenshot("watch-limit");
    return;
  }
  const char* lower = "unshare -U -r sh -c 'echo 0 > /proc/sys/user/max_inotify_watches' 2>/dev/null";
  if (std::system(lower) != 0) {
    GTEST_SKIP() << "no user namespace to lower the inotify watch limit in";
  }
  char self[4096];
  const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  ASSERT_GT(length, 0);
  self[length] = '\0';
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::string command = std::string(kWatchLimitVariable) +
                              "=1 unshare -U -r sh -c 'echo 0 > /proc/sys/user/max_inotify_watches"
                              " && exec \"$0\" --gtest_filter=" + test->test_suite_name() + "." +
                              test->name() + "' '" + self + "'";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
}

TEST_F(DocumentsTest, FolderDocumentReloadsWhenAJsonFileIsAdded) {
  WriteConfig(R"({"AutoRefresh":{"Active":true,"Silent":true,"Instant":true}})");
  const std::string folder = ConfigFolder() + "docs";
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  WriteFile("docs/one.json", R"({"one":1})");
  TMainForm* w = NewWindow();
  ASSERT_TRUE(w->OpenFiles({folder}));
  EXPECT_EQ(w->Tree()->Store().Root()->ChildCount(), 1u);
  // A file that is not JSON changes nothing; a new JSON file reloads the folder.
  WriteFile("docs/notes.txt", "hello");
  Pump(250);
  EXPECT_EQ(w->Tree()->Store().Root()->ChildCount(), 1u);
  WriteFile("docs/two.json", R"({"two":2})");
  ASSERT_TRUE(PumpUntil([&] { return w->Tree()->Store().Root()->ChildCount() == 2; }));
}

}  // namespace
}  // namespace app_test
