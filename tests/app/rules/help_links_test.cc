// Help links and the browser launch: addresses from the UI text table under the reserved domain,
// http and https only, one argument, no shell.
#include "app/rules/help_links.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "app/model/embedded_resource.h"
#include "app/model/po_file.h"
#include "app/model/translation_tools.h"
#include "app/rules/clipboard_text.h"

namespace app {

std::span<const EmbeddedResource> TranslationResources();

namespace {

using namespace vantrelviewertranslationtools;

constexpr char kSite[] = "https://www.vantrel.example/";

TEST(HelpLinksTest, EachAddressIsItsUITextUnderTheReservedDomain) {
  struct Case {
    HelpLink link;
    UIText text;
    const char* english;
  };
  const Case cases[] = {
      {HelpLink::kReleaseNotes, MainMenuHelpReleaseNotesMiURLStr,
       "https://www.vantrel.example/viewer/release-notes"},
      {HelpLink::kContactSupport, MainMenuHelpContactSupportMiURLStr,
       "https://www.vantrel.example/contact"},
      {HelpLink::kX, MainMenuHelpTwitterMiURLStr, "https://www.vantrel.example/x"},
      {HelpLink::kLegal, MainMenuHelpLegalMiURLStr, "https://www.vantrel.example/legal"},
  };
  // Before the table is filled every text is its own name: the built-in address stands in.
  UITexts() = UITextTable();
  for (const Case& c : cases) {
    const std::string url = HelpLinkURL(c.link);
    EXPECT_TRUE(IsHttpUrl(url)) << url;
    EXPECT_TRUE(url.starts_with(kSite)) << url;
  }
  ASSERT_TRUE(TranslateResources("en"));
  for (const Case& c : cases) EXPECT_EQ(HelpLinkURL(c.link), c.english);

  // A translation that moves a page moves the link.
  std::string po = "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n\n";
  for (const Case& c : cases) {
    po += "msgid \"" + std::string(UITextName(c.text)) + "\"\nmsgstr \"" + c.english +
          "?lang=de\"\n\n";
  }
  UITexts().Translate(POFile(po));
  for (const Case& c : cases) EXPECT_EQ(HelpLinkURL(c.link), std::string(c.english) + "?lang=de");
  UITexts() = UITextTable();
}

// Every address the embedded English texts hold, links of the About and Preferences windows
// included, lies under the reserved domain: no address of anyone else ships.
TEST(HelpLinksTest, EmbeddedTextsNameNoOtherDomain) {
  const EmbeddedResource* resource =
      FindEmbeddedResource(TranslationResources(), "VANTRELVIEWERTRANSLATIONTOOLS.EN.PO");
  ASSERT_NE(resource, nullptr);
  const POFile po(resource->Text());
  const auto count = [](const std::string& text, std::string_view what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  };
  int addresses = 0;
  for (const POFileItem& item : po.Items()) {
    const std::string& text = item.Translation;
    const int ours = count(text, kSite);
    addresses += ours;
    EXPECT_EQ(count(text, "://"), ours) << item.Original << ": " << text;
    EXPECT_EQ(count(text, "www."), ours) << item.Original << ": " << text;
    EXPECT_EQ(count(text, "mailto:") + count(text, "@"), 0) << item.Original << ": " << text;
  }
  EXPECT_GE(addresses, 7);
}

class BrowserLaunchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char dir_template[] = "/tmp/viewer-browser-XXXXXX";
    ASSERT_NE(mkdtemp(dir_template), nullptr);
    dir_ = dir_template;
    launcher_ = dir_ + "/launcher";
    out_ = dir_ + "/args";
    std::ofstream script(launcher_);
    // Records each argument on a line of its own, then renames the file into place so the test
    // never reads it half written.
    script << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" << out_
           << ".tmp'\nmv '" << out_ << ".tmp' '" << out_ << "'\n";
    script.close();
    ASSERT_EQ(chmod(launcher_.c_str(), 0700), 0);
  }
  void TearDown() override {
    std::remove(out_.c_str());
    std::remove(launcher_.c_str());
    rmdir(dir_.c_str());
  }
  std::string WaitForArgs() {
    for (int i = 0; i < 500; ++i) {
      std::ifstream in(out_);
      if (in) {
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return "<no launch>";
  }
  std::string dir_, launcher_, out_;
};

TEST_F(BrowserLaunchTest, AddressIsOneArgumentAndNoShellSeesIt) {
  const std::string url = "https://host.example/a;touch${IFS}pwned?q=$(id)&r='x'";
  ASSERT_TRUE(OpenURLInBrowser(url, launcher_));
  EXPECT_EQ(WaitForArgs(), url + "\n");
}

TEST_F(BrowserLaunchTest, MailAddressesOpenToo) {
  ASSERT_TRUE(OpenURLInBrowser("MAILTO:support@vantrel.example?subject=Viewer", launcher_));
  EXPECT_EQ(WaitForArgs(), "MAILTO:support@vantrel.example?subject=Viewer\n");
}

TEST_F(BrowserLaunchTest, OtherSchemesAreNotOpened) {
  for (const char* text : {"file:///etc/passwd", "javascript:alert(1)", "-h", "", "https://a b",
                           "mailto:", "mailto:a b@c", "mailto:a\n@c", "mail:a@b"}) {
    EXPECT_FALSE(OpenURLInBrowser(text, launcher_)) << text;
  }
  EXPECT_FALSE(OpenURLInBrowser("https://a.example/", dir_ + "/no-such-launcher"));
}

// Addresses that came from the web service: web pages only, never the mail program or a file.
TEST_F(BrowserLaunchTest, AServiceAddressOpensOnlyWhenItIsAWebAddress) {
  const struct {
    const char* url;
    bool opened;
  } cases[] = {
      {"https://www.vantrel.example/download", true},
      {"HTTP://www.vantrel.example/download?v=3.4", true},
      {"mailto:sales@vantrel.example", false},
      {"MAILTO:sales@vantrel.example?subject=update", false},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"ftp://www.vantrel.example/viewer.tar", false},
      {"www.vantrel.example/download", false},
      {"https://", false},
      {"https://www.vantrel.example/a b", false},
      {"https://www.vantrel.example/\n--help", false},
      {"-h", false},
      {"", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(OpenServiceURLInBrowser(c.url, launcher_), c.opened) << c.url;
    if (c.opened) {
      EXPECT_EQ(WaitForArgs(), std::string(c.url) + "\n") << c.url;
    }
    std::remove(out_.c_str());
  }
}

}  // namespace
}  // namespace app
