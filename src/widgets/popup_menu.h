// A pop-up menu of plain items: caption, enabled, visible and a click callback. The menu owns its
// items and its GtkMenu; click callbacks run through the exception-catching trampoline.
// Main thread only.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "widgets/signal.h"

namespace widgets {

class PopupMenu;

class MenuItem {
 public:
  void SetCaption(const std::string& caption);
  std::string Caption() const;
  void SetEnabled(bool enabled);
  bool Enabled() const;
  void SetVisible(bool visible);
  bool Visible() const;
  bool IsSeparator() const { return separator_; }
  GtkMenuItem* Widget() const { return item_; }
  // Runs the click as if the user chose the item (nothing for a disabled or hidden item).
  void Click();

  std::function<void()> OnClick;

  // Made only by PopupMenu.
  MenuItem(GtkMenuItem* item, bool separator);
  ~MenuItem();
  MenuItem(const MenuItem&) = delete;
  MenuItem& operator=(const MenuItem&) = delete;

 private:
  friend class PopupMenu;
  GtkMenuItem* item_;  // one reference held
  bool separator_;
  PopupMenu* owner_ = nullptr;  // the menu that holds this item
  SignalConnection activate_;
};

class PopupMenu {
 public:
  PopupMenu();
  ~PopupMenu();
  PopupMenu(const PopupMenu&) = delete;
  PopupMenu& operator=(const PopupMenu&) = delete;

  // The returned item lives as long as the menu.
  MenuItem* AddItem(const std::string& caption, std::function<void()> on_click = {});
  MenuItem* AddSeparator();
  const std::vector<std::unique_ptr<MenuItem>>& Items() const { return items_; }

  // Shows the menu at the pointer for the button press `button` at `time` (0 and
  // GDK_CURRENT_TIME for a keyboard request). OnPopup runs first so its owner can update items.
  // `attach` (optional, must outlive the menu) gives the menu its screen, and its window counts
  // as in use while an item's click runs.
  void Popup(GtkWidget* attach, guint button, guint32 time);
  void Close();
  bool Shown() const;
  GtkMenu* Widget() const { return menu_; }

  std::function<void()> OnPopup;

 private:
  friend class MenuItem;
  GtkMenu* menu_;  // one reference held
  GtkWidget* attach_ = nullptr;  // set by Popup, not owned
  std::vector<std::unique_ptr<MenuItem>> items_;
};

}  // namespace widgets
