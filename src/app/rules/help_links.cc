// Help menu addresses and the browser launch.
#include "app/rules/help_links.h"

#include <glib.h>

#include "app/model/translation_tools.h"
#include "app/rules/clipboard_text.h"

namespace app {

std::string HelpLinkURL(HelpLink link) {
  using namespace vantrelviewertranslationtools;
  switch (link) {
    case HelpLink::kReleaseNotes:
      return TextOr(MainMenuHelpReleaseNotesMiURLStr,
                    "https://www.vantrel.example/viewer/release-notes");
    case HelpLink::kContactSupport:
      return TextOr(MainMenuHelpContactSupportMiURLStr, "https://www.vantrel.example/contact");
    case HelpLink::kX: return TextOr(MainMenuHelpTwitterMiURLStr, "https://www.vantrel.example/x");
    case HelpLink::kLegal:
      return TextOr(MainMenuHelpLegalMiURLStr, "https://www.vantrel.example/legal");
  }
  // Reached only for a value outside the four enumerators; the empty address then fails both tests
  // in OpenURLInBrowser and is never opened.
  return {};
}

bool IsMailtoUrl(std::string_view text) {
  constexpr std::string_view kScheme = "mailto:";
  // The length must exceed the scheme's, so "mailto:" alone is refused; the scheme is compared
  // byte by byte after g_ascii_tolower.
  if (text.size() <= kScheme.size()) return false;
  for (size_t i = 0; i < kScheme.size(); ++i)
    if (g_ascii_tolower(text[i]) != kScheme[i]) return false;
  for (const char c : text)
    if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F) return false;
  return true;
}

bool OpenURLInBrowser(std::string_view url, const std::string& launcher) {
  if (!IsHttpUrl(url) && !IsMailtoUrl(url)) return false;
  // A string_view need not end in a NUL, so the address is copied into a std::string whose data()
  // can be an argv entry; g_spawn_async takes non-const strings, hence the cast on the launcher.
  std::string address(url);
  gchar* argv[] = {const_cast<gchar*>(launcher.c_str()), address.data(), nullptr};
  GError* error = nullptr;
  const gboolean started = g_spawn_async(
      nullptr, argv, nullptr,
      static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_STDOUT_TO_DEV_NULL |
                               G_SPAWN_STDERR_TO_DEV_NULL),
      nullptr, nullptr, nullptr, &error);
  // Only the started flag is reported; the error is freed without being read.
  if (error) g_error_free(error);
  return started;
}

bool OpenServiceURLInBrowser(std::string_view url, const std::string& launcher) {
  // IsHttpUrl is tested first, so a mailto address returns false here before OpenURLInBrowser's
  // own test would accept it.
  return IsHttpUrl(url) && OpenURLInBrowser(url, launcher);
}

}  // namespace app
