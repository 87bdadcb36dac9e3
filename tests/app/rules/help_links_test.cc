// Help links and the browser launch: reserved addresses, http and https only, one argument,
// no shell.
#include "app/rules/help_links.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "app/rules/clipboard_text.h"

namespace app {
namespace {

TEST(HelpLinksTest, EveryLinkIsAnHttpsAddressUnderTheReservedDomain) {
  for (THelpLink link : {THelpLink::hlReleaseNotes, THelpLink::hlContactSupport, THelpLink::hlX,
                         THelpLink::hlLegal}) {
    const std::string url(HelpLinkURL(link));
    EXPECT_TRUE(IsHttpUrl(url)) << url;
    EXPECT_EQ(url.rfind("https://www.vantrel.example/", 0), 0u) << url;
  }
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

}  // namespace
}  // namespace app
