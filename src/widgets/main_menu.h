// A window's menu bar: named items in a tree (menus, submenus, items, separators), each with a
// caption, a keyboard shortcut, enabled and visible flags and a click callback.
//
// Shortcuts are not GTK accelerators: the window hands its key presses to DispatchShortCut, which
// runs the first item, in menu order, whose shortcut matches and which can run now. An item can
// run only while it and every menu above it are visible and enabled, so the shortcut of a hidden
// item, or of an item under a disabled or hidden menu, does nothing and the key goes on to the
// focused control. A shortcut can be removed (an empty one) and given back at any time; the menu
// shows the current one beside the caption.
//
// The menu owns its items and its GtkMenuBar; click callbacks run through the exception-catching
// trampoline with the menu bar's window held in use. Main thread only.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "widgets/shortcut.h"
#include "widgets/signal.h"

namespace widgets {

class MainMenu;

class MainMenuItem {
 public:
  const std::string& Name() const { return name_; }
  bool IsSeparator() const { return separator_; }
  MainMenuItem* Parent() const { return parent_; }

  void SetCaption(const std::string& caption);
  std::string Caption() const;
  // An empty shortcut removes it.
  void SetShortCut(const ShortCut& shortcut);
  const ShortCut& GetShortCut() const { return shortcut_; }
  void SetEnabled(bool enabled);
  bool Enabled() const;
  void SetVisible(bool visible);
  bool Visible() const;
  // Free for the owner (the recent menu keeps an index here).
  int Tag = 0;

  // This item and every menu above it are visible and enabled.
  bool CanActivate() const;
  // Runs OnClick as a choice of the user would; nothing when the item cannot run now.
  void Click();

  // Children: the items of this item's submenu, made on the first AddItem. Returned items live
  // until Clear or the menu's destruction.
  MainMenuItem* AddItem(const std::string& name, const std::string& caption,
                        ShortCut shortcut = {}, std::function<void()> on_click = {});
  MainMenuItem* AddSeparator(const std::string& name);
  const std::vector<std::unique_ptr<MainMenuItem>>& Items() const { return items_; }
  // Removes and destroys every child item.
  void Clear();

  GtkMenuItem* Widget() const { return item_; }

  std::function<void()> OnClick;

  // Made only by MainMenu and by AddItem.
  MainMenuItem(MainMenu* menu, MainMenuItem* parent, std::string name, GtkMenuItem* item,
               bool separator);
  ~MainMenuItem();
  // Holds a GTK item and a handler bound to `this`.
  MainMenuItem(const MainMenuItem&) = delete;
  MainMenuItem& operator=(const MainMenuItem&) = delete;

 private:
  GtkMenuShell* SubmenuShell();
  MainMenuItem* Append(std::unique_ptr<MainMenuItem> child);

  MainMenu* menu_;
  MainMenuItem* parent_;  // null for a top-level menu
  std::string name_;
  GtkMenuItem* item_;  // one reference held
  bool separator_;
  ShortCut shortcut_;
  GtkWidget* submenu_ = nullptr;  // owned by item_ once attached
  std::vector<std::unique_ptr<MainMenuItem>> items_;
  SignalConnection activate_;
};

class MainMenu {
 public:
  MainMenu();
  ~MainMenu();
  MainMenu(const MainMenu&) = delete;
  MainMenu& operator=(const MainMenu&) = delete;

  // The menu bar to pack at the top of a window.
  GtkWidget* Widget() const { return bar_; }

  MainMenuItem* AddMenu(const std::string& name, const std::string& caption);
  const std::vector<std::unique_ptr<MainMenuItem>>& Items() const { return menus_; }
  // The item named `name` anywhere in the tree, or null.
  MainMenuItem* Find(const std::string& name) const;
  // Every item in menu order (depth first, a menu before its items).
  std::vector<MainMenuItem*> AllItems() const;

  // The first item in menu order whose shortcut equals `shortcut` and that can run now; null
  // when none.
  MainMenuItem* ShortCutItem(const ShortCut& shortcut) const;
  // Clicks ShortCutItem(shortcut); true when an item ran.
  bool DispatchShortCut(const ShortCut& shortcut);

 private:
  friend class MainMenuItem;
  GtkWidget* bar_;  // one reference held
  GtkAccelGroup* accel_group_;  // owned; shows the shortcuts, never attached to a window
  std::vector<std::unique_ptr<MainMenuItem>> menus_;
};

}  // namespace widgets
