/*
 * Keeps a tree of MainMenuItem objects that mirrors the GTK menu items, each item owning its
 * children through unique_ptr and holding one reference to its GTK widget. A click from GTK's
 * activate signal, from Click or from DispatchShortCut runs OnClick under a WidgetGuard on the
 * menu bar, so the window holding the bar is not deleted while a command runs. Shortcuts are shown
 * through an accelerator group but matched by ShortCutItem, which walks AllItems depth first and
 * picks the first runnable leaf with that shortcut.
 */
#include "widgets/main_menu.h"

#include "widgets/form.h"
#include "widgets/menu_item_caption.h"

namespace widgets {
namespace {

// Pre-order, with an item pushed before its children, which is the menu order that Find and
// ShortCutItem depend on.
void CollectItems(const std::vector<std::unique_ptr<MainMenuItem>>& items,
                  std::vector<MainMenuItem*>& out) {
  for (const auto& item : items) {
    out.push_back(item.get());
    CollectItems(item->Items(), out);
  }
}

}  // namespace

MainMenuItem::MainMenuItem(MainMenu* menu, MainMenuItem* parent, std::string name,
                           GtkMenuItem* item, bool separator)
    : menu_(menu), parent_(parent), name_(std::move(name)), item_(item), separator_(separator) {
  // Sinks the floating reference, so the widget lives until the destructor's unref even once GTK
  // drops it from its shell.
  g_object_ref_sink(item_);
  if (!separator_)
    activate_ = Connect<void(GtkMenuItem*)>(item_, "activate", [this](GtkMenuItem*) {
      // Opening a menu that has a submenu activates it too: only leaves are commands.
      if (!items_.empty()) return;
      // A command may run a nested loop or close the window: keep the window alive meanwhile.
      WidgetGuard guard(menu_->bar_);
      if (OnClick) OnClick();
    });
}

MainMenuItem::~MainMenuItem() {
  // Disconnected first so that destroying the widget cannot run the handler on an item being torn
  // down. Children go next, each destroying and releasing its own widget, before this widget and
  // its submenu are destroyed.
  activate_.Disconnect();
  items_.clear();
  gtk_widget_destroy(GTK_WIDGET(item_));
  g_object_unref(item_);
}

void MainMenuItem::SetCaption(const std::string& caption) { SetMenuItemCaption(item_, caption); }

std::string MainMenuItem::Caption() const { return MenuItemCaption(item_); }

void MainMenuItem::SetShortCut(const ShortCut& shortcut) {
  // Equal shortcuts return at once; otherwise the old accelerator is removed before the new one is
  // added, so the label shows only one key.
  if (shortcut == shortcut_) return;
  // The accelerator group is never attached to a window: it only makes the item's accel label
  // show the key, which MainMenu::ShortCutItem matches itself.
  if (!shortcut_.empty())
    gtk_widget_remove_accelerator(GTK_WIDGET(item_), menu_->accel_group_, shortcut_.key,
                                  ModifiersFromShiftState(shortcut_.shift));
  shortcut_ = shortcut;
  if (!shortcut_.empty())
    gtk_widget_add_accelerator(GTK_WIDGET(item_), "activate", menu_->accel_group_, shortcut_.key,
                               ModifiersFromShiftState(shortcut_.shift), GTK_ACCEL_VISIBLE);
}

void MainMenuItem::SetEnabled(bool enabled) {
  gtk_widget_set_sensitive(GTK_WIDGET(item_), enabled);
}
bool MainMenuItem::Enabled() const { return GTK_WIDGET_SENSITIVE(GTK_WIDGET(item_)); }

void MainMenuItem::SetVisible(bool visible) {
  if (visible)
    gtk_widget_show(GTK_WIDGET(item_));
  else
    gtk_widget_hide(GTK_WIDGET(item_));
}
bool MainMenuItem::Visible() const { return GTK_WIDGET_VISIBLE(GTK_WIDGET(item_)); }

bool MainMenuItem::CanActivate() const {
  // Walks up through parent_ to the top-level menu: a leaf under a disabled menu gives false even
  // when the leaf itself is enabled.
  for (const MainMenuItem* i = this; i; i = i->parent_)
    if (i->separator_ || !i->Visible() || !i->Enabled()) return false;
  return true;
}

void MainMenuItem::Click() {
  // An item with children is a menu, not a command, so Click ignores it just as the activate
  // handler does.
  if (!CanActivate() || !items_.empty()) return;
  WidgetGuard guard(menu_->bar_);
  if (OnClick) OnClick();
}

GtkMenuShell* MainMenuItem::SubmenuShell() {
  // The submenu is made on the first child only, so a leaf has none.
  if (!submenu_) {
    submenu_ = gtk_menu_new();
    gtk_menu_item_set_submenu(item_, submenu_);
  }
  return GTK_MENU_SHELL(submenu_);
}

MainMenuItem* MainMenuItem::Append(std::unique_ptr<MainMenuItem> child) {
  // The widget is appended and shown before ownership moves into items_; the returned pointer
  // stays valid while items_ holds it, since growing the vector moves only the unique_ptrs.
  gtk_menu_shell_append(SubmenuShell(), GTK_WIDGET(child->item_));
  gtk_widget_show(GTK_WIDGET(child->item_));
  items_.push_back(std::move(child));
  return items_.back().get();
}

MainMenuItem* MainMenuItem::AddItem(const std::string& name, const std::string& caption,
                                    ShortCut shortcut, std::function<void()> on_click) {
  // Plain label, no mnemonic: captions are shown as they are.
  GtkWidget* w = gtk_menu_item_new_with_label(caption.c_str());
  MainMenuItem* item =
      Append(std::make_unique<MainMenuItem>(menu_, this, name, GTK_MENU_ITEM(w), false));
  // The new item's shortcut_ is empty, so an empty shortcut argument returns at once.
  item->SetShortCut(shortcut);
  item->OnClick = std::move(on_click);
  return item;
}

MainMenuItem* MainMenuItem::AddSeparator(const std::string& name) {
  GtkWidget* w = gtk_separator_menu_item_new();
  return Append(std::make_unique<MainMenuItem>(menu_, this, name, GTK_MENU_ITEM(w), true));
}

// Each child's destructor destroys its widget, which takes it out of the submenu; the submenu
// itself stays.
void MainMenuItem::Clear() { items_.clear(); }

MainMenu::MainMenu() : bar_(gtk_menu_bar_new()), accel_group_(gtk_accel_group_new()) {
  g_object_ref_sink(bar_);
  gtk_widget_show(bar_);
}

MainMenu::~MainMenu() {
  // Menus are destroyed before the bar, so each item destroys its own widget first.
  menus_.clear();
  gtk_widget_destroy(bar_);
  g_object_unref(bar_);
  g_object_unref(accel_group_);
}

MainMenuItem* MainMenu::AddMenu(const std::string& name, const std::string& caption) {
  GtkWidget* w = gtk_menu_item_new_with_label(caption.c_str());
  gtk_menu_shell_append(GTK_MENU_SHELL(bar_), w);
  gtk_widget_show(w);
  // Top-level menus have a null parent, which is where CanActivate stops walking.
  menus_.push_back(std::make_unique<MainMenuItem>(this, nullptr, name, GTK_MENU_ITEM(w), false));
  return menus_.back().get();
}

MainMenuItem* MainMenu::Find(const std::string& name) const {
  for (MainMenuItem* item : AllItems())
    if (item->Name() == name) return item;
  return nullptr;
}

std::vector<MainMenuItem*> MainMenu::AllItems() const {
  std::vector<MainMenuItem*> out;
  CollectItems(menus_, out);
  return out;
}

MainMenuItem* MainMenu::ShortCutItem(const ShortCut& shortcut) const {
  // An empty shortcut never matches, even though items without a shortcut have an empty one.
  if (shortcut.empty()) return nullptr;
  for (MainMenuItem* item : AllItems())
    if (item->GetShortCut() == shortcut && item->Items().empty() && item->CanActivate())
      return item;
  return nullptr;
}

bool MainMenu::DispatchShortCut(const ShortCut& shortcut) {
  MainMenuItem* item = ShortCutItem(shortcut);
  if (!item) return false;
  item->Click();
  return true;
}

}  // namespace widgets
