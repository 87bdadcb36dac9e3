/*
 * PopupMenu owns a sunk GtkMenu and a vector of MenuItem wrappers. Each wrapper holds a reference
 * to its GtkMenuItem and, unless it is a separator, connects "activate" to run OnClick. Popup runs
 * OnPopup, records the attach widget and shows the menu. Clicks then keep that widget guarded
 * while OnClick runs. The destructor pops the menu down and releases the items before destroying
 * the menu.
 */
#include "widgets/popup_menu.h"

#include "widgets/form.h"
#include "widgets/menu_item_caption.h"

namespace widgets {

MenuItem::MenuItem(GtkMenuItem* item, bool separator) : item_(item), separator_(separator) {
  // Takes a reference of the wrapper's own (sinking it if still floating), so the GtkMenuItem
  // stays valid until this wrapper's destructor unrefs it.
  g_object_ref_sink(item_);
  // Separators get no activate handler, so activate_ stays unconnected for them. The handler reads
  // owner_ at click time, so the guard covers whatever widget the latest Popup was given.
  if (!separator_)
    activate_ = Connect<void(GtkMenuItem*)>(item_, "activate", [this](GtkMenuItem*) {
      // A command may run a nested loop (a confirmation): the window it acts for must outlive it.
      WidgetGuard guard(owner_ ? owner_->attach_ : nullptr);
      if (OnClick) OnClick();
    });
}

MenuItem::~MenuItem() {
  // Disconnects first so no later activation can reach a destroyed wrapper through the handler.
  activate_.Disconnect();
  g_object_unref(item_);
}

void MenuItem::SetCaption(const std::string& caption) { SetMenuItemCaption(item_, caption); }

std::string MenuItem::Caption() const { return MenuItemCaption(item_); }

void MenuItem::SetEnabled(bool enabled) { gtk_widget_set_sensitive(GTK_WIDGET(item_), enabled); }
bool MenuItem::Enabled() const { return GTK_WIDGET_SENSITIVE(GTK_WIDGET(item_)); }

void MenuItem::SetVisible(bool visible) {
  if (visible)
    gtk_widget_show(GTK_WIDGET(item_));
  else
    gtk_widget_hide(GTK_WIDGET(item_));
}
bool MenuItem::Visible() const { return GTK_WIDGET_VISIBLE(GTK_WIDGET(item_)); }

void MenuItem::Click() {
  // Separators, disabled items and hidden items are ignored, as a user could not choose them. The
  // click then goes through the same activate handler as a real one.
  if (separator_ || !Enabled() || !Visible()) return;
  gtk_menu_item_activate(item_);
}

PopupMenu::PopupMenu() {
  menu_ = GTK_MENU(gtk_menu_new());
  g_object_ref_sink(menu_);
}

PopupMenu::~PopupMenu() {
  Close();
  // Items are released before the menu is destroyed, so each one disconnects its handler and drops
  // its reference while its GtkMenuItem still exists.
  items_.clear();
  gtk_widget_destroy(GTK_WIDGET(menu_));
  g_object_unref(menu_);
}

MenuItem* PopupMenu::AddItem(const std::string& caption, std::function<void()> on_click) {
  // Plain label, no mnemonic: captions are shown as they are.
  GtkWidget* w = gtk_menu_item_new_with_label(caption.c_str());
  gtk_menu_shell_append(GTK_MENU_SHELL(menu_), w);
  gtk_widget_show(w);
  items_.push_back(std::make_unique<MenuItem>(GTK_MENU_ITEM(w), false));
  items_.back()->OnClick = std::move(on_click);
  items_.back()->owner_ = this;
  return items_.back().get();
}

MenuItem* PopupMenu::AddSeparator() {
  GtkWidget* w = gtk_separator_menu_item_new();
  gtk_menu_shell_append(GTK_MENU_SHELL(menu_), w);
  gtk_widget_show(w);
  items_.push_back(std::make_unique<MenuItem>(GTK_MENU_ITEM(w), true));
  return items_.back().get();
}

void PopupMenu::Popup(GtkWidget* attach, guint button, guint32 time) {
  // OnPopup runs before the menu is shown, so captions and states it changes appear at once.
  if (OnPopup) CallGuarded("popup menu", [this] { OnPopup(); });
  attach_ = attach;
  if (attach) gtk_menu_set_screen(menu_, gtk_widget_get_screen(attach));
  // No position function is given, so GTK places the menu at the pointer.
  gtk_menu_popup(menu_, nullptr, nullptr, nullptr, nullptr, button, time);
}

void PopupMenu::Close() { gtk_menu_popdown(menu_); }

bool PopupMenu::Shown() const { return GTK_WIDGET_VISIBLE(GTK_WIDGET(menu_)); }

}  // namespace widgets
