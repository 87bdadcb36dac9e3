// The Open URL dialog and the download flow in a real main window under Xvfb, against servers
// the test starts on 127.0.0.1.
#include "online/open_url_flow.h"

#include <gtk/gtk.h>
#include <sys/stat.h>

#include <algorithm>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/main_form.h"
#include "app/model/viewer_settings.h"
#include "app/window_list.h"
#include "base/file_util.h"
#include "base/http_client.h"
#include "core/provider.h"
#include "disk_full_test_util.h"
#include "file_listing_test_util.h"
#include "net_test_util.h"
#include "online/open_url_form.h"
#include "online/url_texts.h"
#include "online/viewer_online_services.h"
#include "shell_fixture.h"
#include "tree/viewer.h"
#include "widgets/screen.h"

namespace online {
namespace {

using app::TMainForm;
using app_test::Pump;
using app_test::PumpUntil;
using test_util::TestServer;

std::string JsonDocument() { return "{\"items\":[1,2,3],\"name\":\"" + std::string(2000, 'x') + "\"}"; }

class OpenURLFlowTest : public app_test::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    base::InitHttp();
    // Downloads and the credentials' secret go below this test's own folder.
    setenv("XDG_DATA_HOME", (ConfigFolder() + "data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (ConfigFolder() + "cache").c_str(), 1);
    CredentialManager().Credentials.clear();
    app::SetOnlineServices(std::make_unique<ViewerOnlineServices>());
    httplib::Server& s = server_.server();
    s.Get("/doc.json", [this](const httplib::Request& req, httplib::Response& res) {
      if (req.method == "GET") ++gets_;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        last_authorization_ = req.get_header_value("Authorization");
      }
      res.set_content(JsonDocument(), "application/json");
    });
    s.Get("/flaky.json", [this](const httplib::Request&, httplib::Response& res) {
      if (refuse_.load()) {
        res.status = 401;
        return;
      }
      res.set_content(JsonDocument(), "application/json");
    });
    s.Get("/page.html", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("<!doctype html><html><body>" + std::string(3000, '.') + "</body></html>", "text/html");
    });
    s.Get("/private.json", [](const httplib::Request& req, httplib::Response& res) {
      res.status = req.get_header_value("Authorization") == "Basic dTpw" ? 200 : 401;
      res.set_content("[1]", "application/json");
    });
    s.Get("/get-missing", [](const httplib::Request& req, httplib::Response& res) {
      res.status = req.method == "HEAD" ? 200 : 404;
    });
    server_.Start();
  }

  void TearDown() override {
    server_.Stop();
    ShellTest::TearDown();
    app::SetOnlineServices(nullptr);
  }

  TMainForm* NewWindow() {
    TMainForm* w = app::CreateMainWindow();
    w->Show();
    Pump();
    return w;
  }
  static OpenURLFlow& Flow(TMainForm* w) { return *static_cast<OpenURLFlow*>(w->URLFlow()); }
  static TOpenURLForm& Dialog(TMainForm* w) { return *Flow(w).Form(); }
  static bool WindowEnabled(TMainForm* w) { return gtk_widget_is_sensitive(GTK_WIDGET(w->Window())); }
  static int ClientHeight(TOpenURLForm& d) {
    GtkAllocation a;
    gtk_widget_get_allocation(d.NonePanel().Widget(), &a);
    return a.height;
  }
  static int ClientWidth(TOpenURLForm& d) {
    GtkAllocation a;
    gtk_widget_get_allocation(d.NonePanel().Widget(), &a);
    return a.width;
  }
  // Types `url` into the dialog and presses Open.
  static void OpenThrough(TMainForm* w, const std::string& url) {
    TOpenURLForm& d = Dialog(w);
    d.URLEdit().SetText(url);
    d.OpenButton().Click();
  }
  // The colour of one pixel of `window` as shown on the screen, as 0xRRGGBB.
  static uint32_t PixelAt(GdkWindow* window, int x, int y) {
    GdkPixbuf* pixbuf = gdk_pixbuf_get_from_drawable(
        nullptr, window, gdk_drawable_get_colormap(window), x, y, 0, 0, 1, 1);
    if (pixbuf == nullptr) return 0xFFFFFFFFu;
    const guchar* p = gdk_pixbuf_get_pixels(pixbuf);
    const uint32_t rgb = (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
    g_object_unref(pixbuf);
    return rgb;
  }
  static bool Shown(TMainForm* w) {
    return w->Provider() != nullptr && w->DocumentSource() == app::DocumentOrigin::kDownloaded;
  }
  static void Screenshot(const std::string& name) {
    if (const char* folder = std::getenv("VIEWER_SHOTS")) {
      Pump(200);
      std::system(("import -window root '" + std::string(folder) + "/" + name + "' 2>/dev/null").c_str());
    }
  }

  TestServer server_;
  std::atomic<int> gets_{0};
  std::atomic<bool> refuse_{false};
  std::mutex mutex_;
  std::string last_authorization_ = "none yet";
};

TEST_F(OpenURLFlowTest, DialogLayoutFollowsTheAuthTypeAndTheDensity) {
  TMainForm* w = NewWindow();
  w->RunCommand(app::CommandId::kFileOpenURLMi);
  TOpenURLForm& d = Dialog(w);
  ASSERT_TRUE(PumpUntil([&] { return d.Visible() && ClientHeight(d) > 1; }));
  const int ppi = widgets::MonitorOfWidget(GTK_WIDGET(d.Window())).pixels_per_inch;
  EXPECT_EQ(d.Caption(), "Open URL");
  EXPECT_EQ(d.URLEdit().Text(), "");
  EXPECT_EQ(gtk_combo_box_get_active(d.AuthComboBox()), 0);
  EXPECT_FALSE(d.ErrorLabel().Visible());
  EXPECT_FALSE(WindowEnabled(w));
  widgets_test::ExpectFixedFrame(d.Window());
  struct Case {
    int index;
    int height;
    bool edit1, edit2, remember;
  } cases[] = {{1, 250, true, true, true}, {2, 225, true, false, true}, {0, 172, false, false, false}};
  for (const Case& c : cases) {
    gtk_combo_box_set_active(d.AuthComboBox(), c.index);
    ASSERT_TRUE(PumpUntil([&] { return ClientHeight(d) == widgets::ScaleToDPI(c.height, ppi); }))
        << c.index << ": " << ClientHeight(d);
    EXPECT_EQ(ClientWidth(d), widgets::ScaleToDPI(TOpenURLForm::kClientWidth, ppi));
    EXPECT_EQ(d.Edit1().Visible(), c.edit1);
    EXPECT_EQ(d.Edit2().Visible(), c.edit2);
    EXPECT_EQ(gtk_widget_get_visible(GTK_WIDGET(d.RememberCheckBox())), c.remember);
    // The tick box grows with its caption.
    EXPECT_EQ(widgets::CheckIndicatorSize(GTK_WIDGET(d.RememberCheckBox())),
              widgets::ScaleToDPI(13, ppi));
    if (c.index == 1) {
      EXPECT_EQ(d.Edit1Label().Caption(), "Username: ");
      EXPECT_EQ(d.Edit2Label().Caption(), "Password: ");
      d.URLEdit().SetText("https://example.test/data.json");
      gtk_combo_box_set_active(d.AuthComboBox(), 1);
      d.Edit1().SetText("user");
      d.Edit2().SetText("secret");
      Screenshot("open-url-basic-" + std::to_string(ppi) + ".png");
    } else if (c.index == 2) {
      EXPECT_EQ(d.Edit1Label().Caption(), "Token: ");
      EXPECT_FALSE(gtk_entry_get_visibility(d.Edit1().EntryWidget()));
    }
  }
  // Open with an empty URL.
  d.URLEdit().SetText("");
  d.OpenButton().Click();
  ASSERT_TRUE(PumpUntil([&] { return d.ErrorLabel().Caption() == "Invalid URL."; }));
  EXPECT_TRUE(d.ErrorLabel().Visible());
  EXPECT_TRUE(gtk_widget_is_sensitive(d.OpenButton().Widget()));
  Screenshot("open-url-none-" + std::to_string(ppi) + ".png");
  // Escape hides the dialog and gives the window back.
  app_test::SendKey(GTK_WIDGET(d.Window()), GDK_Escape);
  ASSERT_TRUE(PumpUntil([&] { return !d.Visible(); }));
  EXPECT_TRUE(WindowEnabled(w));
}

// The dialog comes up over whatever the window shows; Cancel, Escape and a failed check give
// back exactly that: the document stays without the welcome page above it, and an empty window
// keeps its welcome page.
TEST_F(OpenURLFlowTest, LeavingTheDialogShowsWhatTheWindowShowedBefore) {
  TMainForm* w = NewWindow();
  auto tree_shown = [&] { return w->Tree() && gtk_widget_get_visible(w->Tree()->Widget()); };
  auto welcome_shown = [&] { return w->Welcome().AllPanel().Visible(); };
  Screenshot("open-url-before-welcome.png");
  w->RunCommand(app::CommandId::kFileOpenURLMi);
  ASSERT_TRUE(PumpUntil([&] { return Dialog(w).Visible(); }));
  Pump(100);
  // The disabled window's welcome page keeps one background: the emblem's corner, outside its
  // rounded tile, looks like the page beside it.
  GtkWidget* emblem = nullptr;
  GList* children = gtk_container_get_children(GTK_CONTAINER(w->Welcome().AllPanel().Container()));
  for (GList* c = children; c; c = c->next) {
    if (GTK_IS_DRAWING_AREA(c->data)) emblem = GTK_WIDGET(c->data);
  }
  g_list_free(children);
  ASSERT_TRUE(emblem && gtk_widget_get_visible(emblem));
  const GtkAllocation at = emblem->allocation;
  EXPECT_EQ(PixelAt(emblem->window, 1, 1),
            PixelAt(w->Welcome().AllPanel().Widget()->window, at.x - 3, at.y + 1));
  Screenshot("open-url-over-welcome.png");
  Dialog(w).CancelButton().Click();
  ASSERT_TRUE(PumpUntil([&] { return !Dialog(w).Visible(); }));
  EXPECT_TRUE(welcome_shown());
  EXPECT_FALSE(tree_shown());

  ASSERT_TRUE(w->OpenFile(WriteFile("local.json", "{\"a\":[1,2,3],\"b\":\"text\"}")));
  ASSERT_TRUE(tree_shown());
  const core::TVProvider* shown = w->Provider();
  enum class Leave { kCancel, kEscape, kFailedCheck };
  for (Leave leave : {Leave::kCancel, Leave::kEscape, Leave::kFailedCheck}) {
    SCOPED_TRACE(static_cast<int>(leave));
    w->RunCommand(app::CommandId::kFileOpenURLMi);
    TOpenURLForm& d = Dialog(w);
    ASSERT_TRUE(PumpUntil([&] { return d.Visible(); }));
    if (leave == Leave::kCancel) Screenshot("open-url-over-document.png");
    switch (leave) {
      case Leave::kCancel: d.CancelButton().Click(); break;
      case Leave::kEscape: app_test::SendKey(GTK_WIDGET(d.Window()), GDK_Escape); break;
      case Leave::kFailedCheck:
        OpenThrough(w, server_.Url("/private.json"));
        ASSERT_TRUE(PumpUntil(
            [&] { return d.ErrorLabel().Caption() == "Access denied. (Error 401)"; }, 30000));
        d.Close();
        break;
    }
    ASSERT_TRUE(PumpUntil([&] { return !d.Visible(); }));
    Pump();
    EXPECT_TRUE(tree_shown());
    EXPECT_FALSE(welcome_shown());
    EXPECT_FALSE(w->OpenURLLabel().Visible());
    EXPECT_EQ(w->Provider(), shown);
    EXPECT_TRUE(WindowEnabled(w));
    EXPECT_TRUE(w->Item(app::CommandId::kFileOpenURLMi)->Enabled());
  }
  Screenshot("open-url-after-cancel.png");
}

TEST_F(OpenURLFlowTest, AJsonDocumentOpensWithItsURLInTheRecentList) {
  TMainForm* w = NewWindow();
  w->RunCommand(app::CommandId::kFileOpenURLMi);
  const std::string url = server_.Url("/doc.json");
  // A user name and password written into the address go neither to the server nor to the
  // recent list.
  std::string typed = url;
  typed.insert(typed.find("//") + 2, "someone:hunter2@");
  OpenThrough(w, "  " + typed + " ");
  ASSERT_TRUE(PumpUntil([&] { return Shown(w); }, 30000));
  EXPECT_FALSE(Dialog(w).Visible());
  EXPECT_TRUE(WindowEnabled(w));
  EXPECT_EQ(w->Provider()->DataLength(), static_cast<int64_t>(JsonDocument().size()));
  ASSERT_FALSE(app::Settings().Recent.List().empty());
  EXPECT_EQ(app::Settings().Recent.List().back(), url);
  std::string config;
  ASSERT_TRUE(base::ReadFileToString(ConfigFile(), &config).ok());
  EXPECT_NE(config.find(url), std::string::npos);
  EXPECT_EQ(config.find("hunter2"), std::string::npos);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    EXPECT_EQ(last_authorization_, "");
  }
  // The download is private to the user.
  const std::string file = Flow(w).API().FileName;
  EXPECT_EQ(file, ConfigFolder() + "cache/Vantrel/Viewer/Downloads/doc.json");
  struct stat info {};
  ASSERT_EQ(stat(file.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  ASSERT_EQ(stat((ConfigFolder() + "cache/Vantrel/Viewer/Downloads").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);

  // Refresh Data downloads it again, without the dialog.
  const int before = gets_.load();
  w->RunCommand(app::CommandId::kViewRefreshDataMi);
  ASSERT_TRUE(PumpUntil([&] { return gets_.load() > before && Shown(w) && !w->Loading(); }, 30000));
  EXPECT_FALSE(Dialog(w).Visible());

  // File > Open URL... shows the last URL again; a local file ends the download.
  w->RunCommand(app::CommandId::kFileOpenURLMi);
  EXPECT_EQ(Dialog(w).URLEdit().Text(), typed);
  Dialog(w).CancelButton().Click();
  ASSERT_TRUE(PumpUntil([&] { return !Dialog(w).Visible(); }));
  w->SetDocumentSource(app::DocumentOrigin::kLocal);
  ASSERT_TRUE(w->OpenFile(WriteFile("local.json", "[1]")));
  EXPECT_FALSE(base::PathExists(file));
  EXPECT_EQ(Flow(w).URL(), "");
}

// A download stays in the folder while a window shows it, and goes once none does: its window
// opened something else (even a document that failed), downloaded another address, or closed.
TEST_F(OpenURLFlowTest, ADownloadGoesWhenNoWindowShowsItAnyMore) {
  const std::string folder = ConfigFolder() + "cache/Vantrel/Viewer/Downloads/";
  auto files = [&] { return test_util::FolderEntries(folder); };
  using Names = std::vector<std::string>;
  auto download = [&](TMainForm* w, const std::string& path) {
    w->RunCommand(app::CommandId::kFileOpenURLMi);
    OpenThrough(w, server_.Url(path));
    return PumpUntil([&] { return Shown(w) && !w->Loading(); }, 30000);
  };
  TMainForm* w1 = NewWindow();
  TMainForm* w2 = NewWindow();
  ASSERT_TRUE(download(w1, "/doc.json"));
  ASSERT_TRUE(download(w2, "/doc.json"));
  // Refreshing keeps it, pasted text in one window too: the other still shows it.
  w1->RunCommand(app::CommandId::kViewRefreshDataMi);
  ASSERT_TRUE(PumpUntil([&] { return Shown(w1) && !w1->Loading(); }, 30000));
  EXPECT_EQ(files(), Names{"doc.json"});
  w1->View()->ReadClipboardText = [](std::string& text) {
    text = "[1,2]";
    return true;
  };
  ASSERT_TRUE(w1->LoadFromClipboard());
  EXPECT_EQ(files(), Names{"doc.json"});
  // The last window that showed it downloads another address.
  ASSERT_TRUE(download(w2, "/flaky.json"));
  EXPECT_EQ(files(), Names{"flaky.json"});
  // A document that fails to open replaces it too.
  ASSERT_FALSE(w2->OpenFile(WriteFile("bad.json", "{oops")));
  EXPECT_EQ(files(), Names{});
  // So does closing the window.
  ASSERT_TRUE(download(w1, "/doc.json"));
  EXPECT_EQ(files(), Names{"doc.json"});
  w1->Close();
  ASSERT_TRUE(PumpUntil([&] { return app::WindowList::Count() == 1; }));
  Pump();
  EXPECT_EQ(files(), Names{});
}

TEST_F(OpenURLFlowTest, ARefreshWhoseCheckFailsKeepsTheDocumentAndShowsNothing) {
  TMainForm* w = NewWindow();
  w->RunCommand(app::CommandId::kFileOpenURLMi);
  OpenThrough(w, server_.Url("/flaky.json"));
  ASSERT_TRUE(PumpUntil([&] { return Shown(w) && !w->Loading(); }, 30000));
  const core::TVProvider* shown = w->Provider();
  refuse_.store(true);
  w->RunCommand(app::CommandId::kViewRefreshDataMi);
  TOpenURLForm& d = Dialog(w);
  ASSERT_TRUE(
      PumpUntil([&] { return d.ErrorLabel().Caption() == "Access denied. (Error 401)"; }, 30000));
  EXPECT_FALSE(d.Visible());
  EXPECT_EQ(w->Provider(), shown);
  EXPECT_TRUE(WindowEnabled(w));
  EXPECT_TRUE(w->Item(app::CommandId::kFileOpenURLMi)->Enabled());
  EXPECT_NE(w->StatusBar().Main_sb().Panel(2).text, "Download failed. Check network and retry.");
}

TEST_F(OpenURLFlowTest, AnHtmlPageIsRefusedAsInvalidJson) {
  TMainForm* w = NewWindow();
  w->RunCommand(app::CommandId::kFileOpenURLMi);
  OpenThrough(w, server_.Url("/page.html"));
  TOpenURLForm& d = Dialog(w);
  ASSERT_TRUE(
      PumpUntil([&] { return d.Visible() && d.ErrorLabel().Caption() == "Invalid JSON."; }, 30000));
  EXPECT_EQ(d.URLEdit().Text(), server_.Url("/page.html"));
  EXPECT_EQ(w->Provider(), nullptr);
  Pump(300);
  EXPECT_FALSE(base::PathExists(Flow(w).API().FileName));
  d.Close();
  ASSERT_TRUE(PumpUntil([&] { return WindowEnabled(w); }));
}

TEST_F(OpenURLFlowTest, CheckFailuresShowTheirTextAndCredentialsAreRemembered) {
  TMainForm* w = NewWindow();
  w->RunCommand(app::CommandId::kFileOpenURLMi);
  TOpenURLForm& d = Dialog(w);
  const std::string url = server_.Url("/private.json");
  OpenThrough(w, url);
  ASSERT_TRUE(
      PumpUntil([&] { return d.ErrorLabel().Caption() == "Access denied. (Error 401)"; }, 30000));
  EXPECT_TRUE(d.Visible());
  // The keyboard is back in the URL field, which the check had disabled.
  EXPECT_TRUE(d.URLEdit().Focused());
  gtk_combo_box_set_active(d.AuthComboBox(), vuaBasic);
  d.Edit1().SetText("u");
  d.Edit2().SetText("p\n");
  d.OpenButton().Click();
  EXPECT_NE(d.ErrorLabel().Caption().find("control characters"), std::string::npos);
  d.Edit2().SetText("p");
  d.OpenButton().Click();
  ASSERT_TRUE(PumpUntil([&] { return Shown(w); }, 30000));
  // Remembered, sealed in .uc.
  ASSERT_NE(CredentialManager().Find(url), nullptr);
  EXPECT_EQ(CredentialManager().Find(url)->Password, "p");
  std::string sealed;
  ASSERT_TRUE(base::ReadFileToString(ConfigFolder() + ".uc", &sealed).ok());
  EXPECT_EQ(sealed.find("\"p\""), std::string::npos);

  // Another window reads the store again: typing a URL of that host fills the credential;
  // another host falls back to None.
  CredentialManager().Credentials.clear();
  TMainForm* other = NewWindow();
  other->RunCommand(app::CommandId::kFileOpenURLMi);
  TOpenURLForm& d2 = Dialog(other);
  d2.URLEdit().SetText(server_.Url("/other"));
  EXPECT_EQ(gtk_combo_box_get_active(d2.AuthComboBox()), vuaBasic);
  EXPECT_EQ(d2.Edit1().Text(), "u");
  EXPECT_EQ(d2.Edit2().Text(), "p");
  d2.URLEdit().SetText("http://elsewhere.test/");
  EXPECT_EQ(gtk_combo_box_get_active(d2.AuthComboBox()), vuaNone);
  EXPECT_EQ(d2.Edit1().Text(), "");
  // Choosing None for the host and opening keeps the stored credential.
  d2.URLEdit().SetText(url);
  gtk_combo_box_set_active(d2.AuthComboBox(), vuaNone);
  d2.OpenButton().Click();
  ASSERT_TRUE(
      PumpUntil([&] { return d2.ErrorLabel().Caption() == "Access denied. (Error 401)"; }, 30000));
  ASSERT_NE(CredentialManager().Find(url), nullptr);
  EXPECT_EQ(CredentialManager().Find(url)->AuthType, vuaBasic);
  // Unticking Remember removes it from .uc at once.
  gtk_toggle_button_set_active(d2.RememberCheckBox(), FALSE);
  EXPECT_EQ(CredentialManager().Find(url), nullptr);
  TVantrelURLCredentialManager reread;
  ASSERT_TRUE(LoadURLCredentials(reread, DefaultCredentialFiles()));
  EXPECT_EQ(reread.Find(url), nullptr);
  d2.Close();
}

// A check refused for its oversized answer and a download that cannot be written say why.
TEST_F(OpenURLFlowTest, FailuresShowTheirCause) {
  TMainForm* w = NewWindow();
  w->RunCommand(app::CommandId::kFileOpenURLMi);
  TOpenURLForm& d = Dialog(w);
  {
    test_util::RawServer big("HTTP/1.1 200 OK\r\nX-Big: " + std::string(1 << 20, 'h') +
                             "\r\nContent-Length: 2\r\n\r\n[]");
    OpenThrough(w, "http://127.0.0.1:" + std::to_string(big.port()) + "/d.json");
    ASSERT_TRUE(PumpUntil([&] { return d.ErrorLabel().Caption() != "Connecting..."; }, 30000));
  }
  EXPECT_EQ(d.ErrorLabel().Caption(), "Server error. (Error 200) Headers too large.");
  Screenshot("open-url-headers-too-large.png");

  // A cause on this machine is no matter of the network: it opens the status bar's text.
  const std::string cache = ConfigFolder() + "cache/Vantrel/Viewer";
  ASSERT_TRUE(base::CreateDirectories(cache).ok());
  const std::string downloads = cache + "/Downloads";
  widgets::StatusBar& bar = w->StatusBar().Main_sb();
  {
    // The disk is full: a tiny file system where the test may mount one, else a file-size limit
    // of the process.
    server_.server().Get("/large.json", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("[" + std::string(256 * 1024, ' ') + "1]", "application/json");
    });
    testing_util::TinyTmpfs tmpfs(downloads);
    std::optional<testing_util::FileSizeLimit> limit;
    if (!tmpfs.mounted()) limit.emplace(64 * 1024);
    OpenThrough(w, server_.Url("/large.json"));
    const std::string reason = tmpfs.mounted() ? "No space left on device" : "File too large";
    const std::string failed =
        reason + ": cannot write " + downloads + "/large.json. Download failed.";
    ASSERT_TRUE(PumpUntil([&] { return bar.Panel(2).text == failed; }, 30000)) << bar.Panel(2).text;
    limit.reset();
    EXPECT_EQ(bar.Panel(2).style, widgets::PanelStyle::kOwnerDraw);
    // The window is narrower than the text, whose end is cut: the reason is not.
    EXPECT_GT(bar.TextWidth(failed), bar.Panel(2).width);
    EXPECT_LE(bar.TextWidth(reason + ":"), bar.Panel(2).width);
    Screenshot("download-failed-disk-full.png");
    ASSERT_TRUE(bar.OnClick);
    bar.OnClick(2);
    ASSERT_TRUE(PumpUntil([&] { return d.Visible(); }));
  }
  ASSERT_TRUE(base::RemoveRecursively(downloads).ok());

  // The download folder is a link to another folder.
  ASSERT_TRUE(base::CreateDirectories(ConfigFolder() + "elsewhere").ok());
  ASSERT_EQ(symlink((ConfigFolder() + "elsewhere").c_str(), downloads.c_str()), 0);
  OpenThrough(w, server_.Url("/doc.json"));
  const std::string failed =
      "Not a directory: cannot use folder " + downloads + "/. Download failed.";
  ASSERT_TRUE(PumpUntil([&] { return w->StatusBar().Main_sb().Panel(2).text == failed; }, 30000))
      << w->StatusBar().Main_sb().Panel(2).text;
  // The window is narrower than the text: the whole of it is the panel's hint.
  EXPECT_EQ(w->StatusBar().Main_sb().Panel(2).hint, failed);
  Screenshot("download-failed-cause.png");
  // The retry click starts afresh.
  w->StatusBar().Main_sb().OnClick(2);
  EXPECT_EQ(w->StatusBar().Main_sb().Panel(2).hint, "");
  d.Close();
}

TEST_F(OpenURLFlowTest, SelfSignedServerCannotConnect) {
  const auto certs = test_util::MakeTestCertificates(ConfigFolder());
  TestServer tls(certs.cert_file, certs.key_file);
  tls.server().Get("/doc.json", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("[1]", "application/json");
  });
  tls.Start();
  TMainForm* w = NewWindow();
  w->RunCommand(app::CommandId::kFileOpenURLMi);
  OpenThrough(w, tls.Url("/doc.json"));
  TOpenURLForm& d = Dialog(w);
  ASSERT_TRUE(PumpUntil([&] { return d.ErrorLabel().Caption() == "Cannot connect."; }, 30000));
  EXPECT_EQ(w->Provider(), nullptr);
  d.Close();
  tls.Stop();
}

TEST_F(OpenURLFlowTest, RecentAndPastedURLsAndTheRetryClick) {
  TMainForm* w = NewWindow();
  // A recent URL starts the check at once.
  app::Settings().Recent.Add(server_.Url("/doc.json"));
  TMainForm::UpdateRecentMenus();
  w->Item(app::CommandId::kFileOpenRecentMi)->Items().front()->Click();
  ASSERT_TRUE(PumpUntil([&] { return Shown(w); }, 30000));

  // A pasted URL shows the dialog and waits.
  const std::string pasted = server_.Url("/get-missing");
  w->View()->ReadClipboardText = [&](std::string& text) {
    text = pasted;
    return true;
  };
  EXPECT_TRUE(w->LoadFromClipboard());
  TOpenURLForm& d = Dialog(w);
  EXPECT_TRUE(d.Visible());
  EXPECT_EQ(d.URLEdit().Text(), pasted);
  EXPECT_TRUE(gtk_widget_is_sensitive(d.OpenButton().Widget()));
  // HEAD passes, GET fails: the failed-download text, which reopens the dialog.
  d.OpenButton().Click();
  ASSERT_TRUE(PumpUntil([&] { return w->StatusBar().Main_sb().Panel(2).text == "Download failed. Check network and retry."; },
                        30000));
  EXPECT_EQ(w->StatusBar().Main_sb().Panel(2).style, widgets::PanelStyle::kOwnerDraw);
  EXPECT_TRUE(w->Welcome().AllPanel().Visible());
  EXPECT_TRUE(WindowEnabled(w));
  Screenshot("download-failed.png");
  ASSERT_TRUE(w->StatusBar().Main_sb().OnClick);
  w->StatusBar().Main_sb().OnClick(2);
  EXPECT_TRUE(d.Visible());
  EXPECT_EQ(d.URLEdit().Text(), pasted);
  EXPECT_EQ(w->StatusBar().Main_sb().Panel(2).text, "");
  d.Close();
}

// A line copied from a terminal or an editor brings blanks and a line break with the address; one
// copied from a web page or a chat program a no-break space, a byte-order mark or a zero-width
// space.
TEST_F(OpenURLFlowTest, AnAddressPastedWithBlanksAroundItOpensTheDialog) {
  TMainForm* w = NewWindow();
  ASSERT_TRUE(w->OpenFile(WriteFile("local.json", "[1,2,3]")));
  const core::TVProvider* shown = w->Provider();
  const std::string url = server_.Url("/doc.json");
  const std::string copies[] = {
      "\u00A0" + url + "\u00A0",
      "\uFEFF" + url + "\n",
      "\u200B" + url + "\u2028",
      " \t" + url + "\r\n",
  };
  for (const std::string& copied : copies) {
    SCOPED_TRACE(copied);
    if (Flow(w).Form()) Dialog(w).Close();
    Pump();
    gtk_clipboard_set_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), copied.c_str(), -1);
    Pump();
    gtk_widget_grab_focus(w->Tree()->Area());
    Pump();
    // In-process: the dialog takes the keyboard, so the key's release would never reach the
    // window.
    gtk_test_widget_send_key(w->Tree()->Area(), GDK_v, GDK_CONTROL_MASK);
    ASSERT_TRUE(PumpUntil([&] { return Flow(w).Form() && Dialog(w).Visible(); }));
    EXPECT_EQ(Dialog(w).URLEdit().Text(), url);
    EXPECT_TRUE(dialogs.empty());
    EXPECT_EQ(w->Provider(), shown);
    ASSERT_TRUE(w->Provider());
    EXPECT_EQ(w->Provider()->DataLength(), 7);
  }
  Dialog(w).OpenButton().Click();
  ASSERT_TRUE(PumpUntil([&] { return Shown(w) && !w->Loading(); }, 30000));
  EXPECT_EQ(app::Settings().Recent.List().back(), url);
}

TEST_F(OpenURLFlowTest, ClosingTheDialogDuringTheCheckStartsNothing) {
  server_.server().Get("/late.json", [](const httplib::Request&, httplib::Response& res) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    res.set_content("[1]", "application/json");
  });
  TMainForm* w = NewWindow();
  w->RunCommand(app::CommandId::kFileOpenURLMi);
  OpenThrough(w, server_.Url("/late.json"));
  TOpenURLForm& d = Dialog(w);
  EXPECT_EQ(d.ErrorLabel().Caption(), "Connecting...");
  EXPECT_FALSE(gtk_widget_is_sensitive(d.URLEdit().Widget()));
  app_test::SendKey(GTK_WIDGET(d.Window()), GDK_Escape);
  ASSERT_TRUE(PumpUntil([&] { return !d.Visible(); }));
  EXPECT_TRUE(WindowEnabled(w));
  EXPECT_FALSE(Flow(w).API().Running());
  Pump(2500);
  EXPECT_FALSE(d.Visible());
  EXPECT_EQ(w->DocumentSource(), app::DocumentOrigin::kLocal);
  EXPECT_EQ(w->Provider() ? w->Provider()->DataLength() : 0, 0);
  EXPECT_TRUE(w->Item(app::CommandId::kFileOpenURLMi)->Enabled());
}

TEST_F(OpenURLFlowTest, ClosingTheWindowMidDownloadLeavesNothingBehind) {
  server_.server().Get("/slow.json", [](const httplib::Request& req, httplib::Response& res) {
    res.set_content_provider(100000, "application/json", [](size_t offset, size_t, httplib::DataSink& sink) {
      if (offset != 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
      std::string chunk(1000, ' ');
      if (offset == 0) chunk[0] = '[';
      return sink.write(chunk.data(), chunk.size());
    });
  });
  TMainForm* w = NewWindow();
  w->RunCommand(app::CommandId::kFileOpenURLMi);
  OpenThrough(w, server_.Url("/slow.json"));
  ASSERT_TRUE(
      PumpUntil([&] { return w->DocumentSource() == app::DocumentOrigin::kDownloading; }, 30000));
  EXPECT_TRUE(w->OpenURLLabel().Visible());
  const std::string folder = ConfigFolder() + "cache/Vantrel/Viewer/Downloads";
  auto empty = [&] { return std::system(("test -z \"$(ls -A '" + folder + "' 2>/dev/null)\"").c_str()) == 0; };
  // Under way: the partial file is there and the status bar counts.
  ASSERT_TRUE(PumpUntil([&] { return !empty() && w->StatusBar().Main_sb().Panel(2).text.rfind("Downloading: ", 0) == 0; },
                        30000));
  w->Close();
  ASSERT_TRUE(PumpUntil([&] { return app::WindowList::Windows().empty(); }));
  // The worker ends on its own and takes its partial file with it.
  EXPECT_TRUE(PumpUntil(empty, 30000));
}

// Credentials stored under a key that others could read are gone when a window reads the store;
// the next Open URL dialog says so, once, and remembering works again.
TEST_F(OpenURLFlowTest, CredentialsDroppedWithAnExposedKeyAreMentionedOnce) {
  const std::string url = server_.Url("/private.json");
  const CredentialFiles files = DefaultCredentialFiles();
  TVantrelURLCredentialManager stored;
  stored.AddOrUpdate(url, vuaBasic, "", "u", "p");
  ASSERT_TRUE(SaveURLCredentials(stored, files));
  ASSERT_EQ(chmod(files.secret.c_str(), 0644), 0);

  TMainForm* w = NewWindow();
  EXPECT_EQ(CredentialManager().Find(url), nullptr);
  EXPECT_FALSE(base::PathExists(files.store));
  w->RunCommand(app::CommandId::kFileOpenURLMi);
  TOpenURLForm& d = Dialog(w);
  EXPECT_TRUE(d.ErrorLabel().Visible());
  EXPECT_EQ(d.ErrorLabel().Caption(), "Saved credentials deleted: key was unsafe.");
  Screenshot("open-url-credentials-dropped.png");
  d.Close();
  Pump();
  w->RunCommand(app::CommandId::kFileOpenURLMi);
  EXPECT_FALSE(d.ErrorLabel().Visible());

  d.URLEdit().SetText(url);
  gtk_combo_box_set_active(d.AuthComboBox(), vuaBasic);
  d.Edit1().SetText("u");
  d.Edit2().SetText("p");
  d.OpenButton().Click();
  ASSERT_TRUE(PumpUntil([&] { return Shown(w); }, 30000));
  TVantrelURLCredentialManager reread;
  ASSERT_TRUE(LoadURLCredentials(reread, files));
  ASSERT_NE(reread.Find(url), nullptr);
  EXPECT_EQ(reread.Find(url)->Password, "p");
}

}  // namespace
}  // namespace online
