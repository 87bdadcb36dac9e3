// The open main windows and the routines that act on all of them.
//
// One registry, in creation order: a window enters it at the very start of its construction (so
// code that runs while the window is being built, start-up included, already finds it) and leaves
// it when it closes (or, should it never close, when it is destroyed). It never owns a window.
// Every lookup and broadcast below goes through it. Main thread only.
#pragma once

#include <cstddef>
#include <vector>

namespace app {

class TMainForm;

class WindowList {
 public:
  // The registered windows, oldest first.
  static const std::vector<TMainForm*>& Windows();
  static bool Contains(const TMainForm* window);
  static size_t Count() { return Windows().size(); }

 private:
  friend class WindowRegistration;
  static void Add(TMainForm* window);
  // Returns false when the window was not registered.
  static bool Remove(TMainForm* window);
};

// Holds one window's place in the list: registers at construction, unregisters at Remove or
// destruction (whichever comes first). The first member of TMainForm.
class WindowRegistration {
 public:
  explicit WindowRegistration(TMainForm* window) : window_(window) { WindowList::Add(window); }
  ~WindowRegistration() { Remove(); }
  WindowRegistration(const WindowRegistration&) = delete;
  WindowRegistration& operator=(const WindowRegistration&) = delete;
  // Leaves the list; true when this call removed it.
  bool Remove() { return WindowList::Remove(window_); }

 private:
  TMainForm* window_;
};

// Creates a main window (its FormCreate runs inside), shows its task-bar button always and
// returns it, not shown. The window frees itself when it is closed; windows still open when the
// program ends are destroyed by the program. May throw what the window's creation throws.
TMainForm* CreateMainWindow();
// The oldest and the newest open main window; null when none is open.
TMainForm* FirstMainForm();
TMainForm* LastMainForm();
// Brings `window` to the front and shows it (its stored placement applies), then centres it when
// it is the only window, else puts it 24 pixels (scaled to the density of the previous window's
// monitor) right of and below the window registered just before it.
void PlaceNewWindow(TMainForm& window);
// Shows or hides the status bar, or the node-path bar, of every open main window.
void ShowStatusBarInAllWindows(bool show);
void ShowNodePathInAllWindows(bool show);
// Shows Help > Update Available in every open main window.
void ShowUpdateAvailable();

}  // namespace app
