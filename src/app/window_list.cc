/*
 * Keeps the process-wide list of main windows in one function-local vector: WindowRegistration
 * fills and empties it through Add and Remove, and every lookup, placement and broadcast here
 * reads it. Add ignores a window already listed, and Remove reports whether it found one.
 * PlaceNewWindow shows and activates the window before placing it, cascading from the entry before
 * it or centring it. The broadcasts walk a copy and skip entries that have left the list
 * meanwhile.
 */
#include "app/window_list.h"

#include <algorithm>

#include "app/main_form.h"
#include "app/window_placement.h"

namespace app {
namespace {

std::vector<TMainForm*>& List() {
  // Built on the first call, so a window registering during start-up finds the vector already
  // constructed, whatever the order of static initialisation.
  static std::vector<TMainForm*> list;
  return list;
}

}  // namespace

const std::vector<TMainForm*>& WindowList::Windows() { return List(); }

bool WindowList::Contains(const TMainForm* window) {
  return std::find(List().begin(), List().end(), window) != List().end();
}

void WindowList::Add(TMainForm* window) {
  // A second Add of the same window is a no-op, so each window appears at most once and the single
  // erase in Remove takes it out completely.
  if (!Contains(window)) List().push_back(window);
}

bool WindowList::Remove(TMainForm* window) {
  auto it = std::find(List().begin(), List().end(), window);
  if (it == List().end()) return false;
  List().erase(it);
  return true;
}

TMainForm* CreateMainWindow() {
  auto* window = new TMainForm();
  gtk_window_set_skip_taskbar_hint(window->Window(), FALSE);
  return window;
}

TMainForm* FirstMainForm() {
  const auto& list = WindowList::Windows();
  return list.empty() ? nullptr : list.front();
}

TMainForm* LastMainForm() {
  const auto& list = WindowList::Windows();
  return list.empty() ? nullptr : list.back();
}

void PlaceNewWindow(TMainForm& window) {
  window.Show();
  window.Activate();
  const auto monitors = PlacementMonitors();
  const auto& list = WindowList::Windows();
  // The window itself is the last entry; the one before it is the newest other window.
  auto self = std::find(list.begin(), list.end(), &window);
  // The size the window was just given: the window system may not have confirmed it yet.
  const widgets::Rect own = window.RequestedBounds();
  // A lone window, or one that heads the list, is centred on the monitor that holds its own
  // top-left corner.
  if (list.size() < 2 || self == list.begin()) {
    window.PlaceAt(CenteredPlacement(own, monitors));
    return;
  }
  const TMainForm& previous = **(self - 1);
  const widgets::Rect p = previous.RequestedBounds();
  const int i = MonitorIndexAt(monitors, p.left, p.top);
  // When the previous window's corner lies on no monitor, the first monitor's density is used;
  // with no monitors at all the step uses 96.
  const int ppi = monitors.empty() ? 96 : monitors[i >= 0 ? i : 0].PixelsPerInch;
  window.PlaceAt(CascadedPlacement(p, own, ppi));
}

void ShowStatusBarInAllWindows(bool show) {
  // A copy: a handler may open or close windows.
  const auto list = WindowList::Windows();
  // A handler that closed a window earlier in the loop leaves its pointer in the copy; the
  // membership check skips it instead of calling into it.
  for (TMainForm* w : list)
    if (WindowList::Contains(w)) w->SetStatusBarVisible(show);
}

void ShowNodePathInAllWindows(bool show) {
  const auto list = WindowList::Windows();
  for (TMainForm* w : list)
    if (WindowList::Contains(w)) w->SetNodePathVisible(show);
}

void ShowUpdateAvailable() {
  const auto list = WindowList::Windows();
  for (TMainForm* w : list)
    if (WindowList::Contains(w)) w->Item(CommandId::kHelpUpdateAvailableMi)->SetVisible(true);
}

}  // namespace app
