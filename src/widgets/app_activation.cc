/*
 * Tracks whether any toplevel window of the process has the focus, through emission hooks on the
 * focus signals that the constructor installs and the destructor removes. A focus-in schedules an
 * idle look and a focus-out arms a timer; both end in Update. Update compares AnyWindowActive with
 * the stored state and fires OnActivate or OnDeactivate only on a change.
 */
#include "widgets/app_activation.h"

#include <gtk/gtk.h>

#include "widgets/signal.h"

namespace widgets {
namespace {

// Set by every constructor, cleared only by the destructor of the tracker it points to.
ApplicationActivation* g_current = nullptr;

}  // namespace

ApplicationActivation::ApplicationActivation() {
  g_current = this;
  focus_in_look_.OnIdle = [this] { Update(); };
  focus_out_look_.OnTimer = [this] {
    // Disabled before Update, so each grace period leads to one look.
    focus_out_look_.SetEnabled(false);
    Update();
  };
  // The class must exist before its signals can be looked up.
  g_type_class_unref(g_type_class_ref(GTK_TYPE_WINDOW));
  focus_in_id_ = g_signal_lookup("focus-in-event", GTK_TYPE_WIDGET);
  focus_out_id_ = g_signal_lookup("focus-out-event", GTK_TYPE_WIDGET);
  focus_in_hook_ =
      g_signal_add_emission_hook(focus_in_id_, 0, &OnFocusHook, this, nullptr);
  focus_out_hook_ =
      g_signal_add_emission_hook(focus_out_id_, 0, &OnFocusHook, this, nullptr);
  // The starting state is taken without firing either callback.
  active_ = AnyWindowActive();
}

ApplicationActivation::~ApplicationActivation() {
  g_signal_remove_emission_hook(focus_in_id_, focus_in_hook_);
  g_signal_remove_emission_hook(focus_out_id_, focus_out_hook_);
  // Destroying an older tracker leaves a newer one current.
  if (g_current == this) g_current = nullptr;
}

ApplicationActivation* ApplicationActivation::Current() { return g_current; }

bool ApplicationActivation::AnyWindowActive() {
  bool any = false;
  GList* tops = gtk_window_list_toplevels();
  for (GList* l = tops; l; l = l->next)
    if (gtk_window_is_active(GTK_WINDOW(l->data)) ||
        gtk_window_has_toplevel_focus(GTK_WINDOW(l->data)))
      any = true;
  g_list_free(tops);
  return any;
}

void ApplicationActivation::Update() {
  const bool now = AnyWindowActive();
  if (now == active_) return;
  // Stored before the callbacks run, so a callback that calls Update again sees no change and
  // fires nothing.
  active_ = now;
  CallGuarded("application activation", [&] {
    if (now) {
      if (OnActivate) OnActivate();
    } else if (OnDeactivate) {
      OnDeactivate();
    }
  });
}

gboolean ApplicationActivation::OnFocusHook(GSignalInvocationHint* hint, guint n,
                                            const GValue* values, gpointer self) {
  auto* tracker = static_cast<ApplicationActivation*>(self);
  // Only a toplevel's own focus change says anything about the application.
  if (n == 0 || !G_VALUE_HOLDS_OBJECT(&values[0]) ||
      !GTK_IS_WINDOW(g_value_get_object(&values[0])))
    return TRUE;  // keep the hook
  // Focus-in is looked at on the next idle; focus-out waits kDeactivateDelayMs, so a move between
  // our windows finds the new window focused and no change.
  if (hint->signal_id == tracker->focus_in_id_)
    tracker->focus_in_look_.Schedule();
  else
    tracker->focus_out_look_.SetEnabled(true);  // a running grace period keeps its end
  return TRUE;
}

}  // namespace widgets
