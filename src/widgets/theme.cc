/*
 * Reads the window and text colours from GTK's style for text views and caches them; a theme-name
 * change only drops the cache, so the next call reads them again. A test override set with
 * SetThemeColorsForTesting takes precedence over both.
 */
#include "widgets/theme.h"

#include <gtk/gtk.h>

#include "core/ui_helpers.h"

namespace widgets {
namespace {

std::optional<ThemeColors> g_override;
std::optional<ThemeColors> g_cached;
bool g_watching = false;

// Only clears the cache, so nothing is read until colours are next asked for.
void OnThemeChanged(GObject*, GParamSpec*, gpointer) { g_cached.reset(); }

ThemeColors ReadTheme() {
  GtkSettings* settings = gtk_settings_get_default();
  GtkStyle* style = settings ? gtk_rc_get_style_by_paths(settings, nullptr, nullptr,
                                                          GTK_TYPE_TEXT_VIEW)
                             : nullptr;
  // Without a style for the text-view path, GTK's default style supplies the colours.
  if (!style) style = gtk_widget_get_default_style();
  return {ColorFromGdk(style->base[GTK_STATE_NORMAL]), ColorFromGdk(style->text[GTK_STATE_NORMAL])};
}

}  // namespace

ThemeColors SystemThemeColors() {
  if (g_override) return *g_override;
  if (!g_cached) {
    // When no settings object exists yet, g_watching stays false and the connection is retried on
    // the next cache miss.
    if (!g_watching) {
      if (GtkSettings* s = gtk_settings_get_default()) {
        // Lives as long as the settings object, i.e. the process: never disconnected.
        g_signal_connect(s, "notify::gtk-theme-name", G_CALLBACK(OnThemeChanged), nullptr);
        g_watching = true;
      }
    }
    g_cached = ReadTheme();
  }
  return *g_cached;
}

bool IsDarkTheme() {
  const ThemeColors c = SystemThemeColors();
  // The text colour goes first, then the window colour.
  return core::IsDarkTheme(static_cast<uint32_t>(c.window_text), static_cast<uint32_t>(c.window));
}

void SetThemeColorsForTesting(std::optional<ThemeColors> colors) { g_override = colors; }

}  // namespace widgets
