/*
 * Wraps one toplevel GtkWindow in a Form, which the window points back to under kFormKey so
 * FromWidget can find the form of any packed widget. Window signals become the On... callbacks,
 * and closing goes through Close, which asks OnCloseQuery and OnClose and then hides, ends a modal
 * loop or requests a release. Guard counts nested calls in depth_; when the outermost guard ends
 * with a release pending, it asks the Application to schedule releases.
 */
#include "widgets/form.h"

#include <algorithm>

#include "core/ui_helpers.h"
#include "widgets/application.h"
#include "widgets/screen_cursor.h"

namespace widgets {
namespace {

// Names the Form behind a GtkWindow.
constexpr char kFormKey[] = "widgets-form";

}  // namespace

Form::Form() {
  window_ = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  // The form holds its own reference, so the window object survives gtk_widget_destroy until the
  // unref in the destructor.
  g_object_ref_sink(window_);
  g_object_set_data(G_OBJECT(window_), kFormKey, this);
  client_ = GTK_BOX(gtk_vbox_new(FALSE, 0));
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(client_));
  gtk_widget_show(GTK_WIDGET(client_));

  ConnectGuarded<gboolean(GtkWidget*, GdkEvent*)>(
      window_, "delete-event", [this](GtkWidget*, GdkEvent*) -> gboolean {
        Close();
        return TRUE;  // Close() decided; GTK must not destroy the window itself
      });
  ConnectGuarded<gboolean(GtkWidget*, GdkEventConfigure*)>(
      window_, "configure-event", [this](GtkWidget*, GdkEventConfigure* e) -> gboolean {
        OnConfigure(e->width, e->height);
        return FALSE;
      });
  ConnectGuarded<void(GObject*, GParamSpec*)>(
      window_, "notify::is-active", [this](GObject*, GParamSpec*) {
        if (gtk_window_is_active(window_)) {
          if (OnActivate) OnActivate();
        } else if (OnDeactivate) {
          OnDeactivate();
        }
      });
}

Form::~Form() {
  // Clearing the key and the handlers first keeps FromWidget and the callbacks from reaching this
  // form while the window is torn down.
  g_object_set_data(G_OBJECT(window_), kFormKey, nullptr);
  connections_.clear();
  gtk_widget_destroy(GTK_WIDGET(window_));
  g_object_unref(window_);
}

Form::Guard::~Guard() {
  // Only the outermost guard acts: with Show called from ShowModal, depth_ goes 2, 1, 0 and
  // releases are scheduled once, at 0.
  if (--form_.depth_ == 0 && form_.release_pending_) {
    if (Application* app = Application::Current()) app->ScheduleReleases();
  }
}

Form* Form::FromWidget(GtkWidget* widget) {
  GtkWidget* top = gtk_widget_get_toplevel(widget);
  // A widget not packed into a window, or a window with no form behind it, gives nullptr.
  if (!top || !GTK_IS_WINDOW(top)) return nullptr;
  return static_cast<Form*>(g_object_get_data(G_OBJECT(top), kFormKey));
}

void Form::SetCaption(const std::string& caption) { gtk_window_set_title(window_, caption.c_str()); }

std::string Form::Caption() const {
  const char* t = gtk_window_get_title(window_);
  return t ? t : "";
}

void Form::SetBounds(const Rect& bounds) {
  gtk_window_move(window_, bounds.left, bounds.top);
  // Sizes are kept at least 1, since gtk_window_resize takes only positive sizes; a bounds of 0 by
  // -5 resizes to 1x1.
  gtk_window_resize(window_, bounds.width > 0 ? bounds.width : 1,
                    bounds.height > 0 ? bounds.height : 1);
}

Rect Form::Bounds() const {
  Rect r;
  gtk_window_get_position(window_, &r.left, &r.top);
  gtk_window_get_size(window_, &r.width, &r.height);
  return r;
}

void Form::SetMinSize(int width, int height) {
  gtk_widget_set_size_request(GTK_WIDGET(window_), width, height);
}

namespace {

void SetFixedFrameHints(GdkWindow* window) {
  gdk_window_set_decorations(
      window, static_cast<GdkWMDecoration>(GDK_DECOR_BORDER | GDK_DECOR_TITLE | GDK_DECOR_MENU |
                                           GDK_DECOR_MINIMIZE));
  gdk_window_set_functions(
      window, static_cast<GdkWMFunction>(GDK_FUNC_MOVE | GDK_FUNC_MINIMIZE | GDK_FUNC_CLOSE));
}

}  // namespace

void Form::SetFixedFrame() {
  gtk_window_set_resizable(window_, FALSE);
  // The hints live on the X window, which exists once the window is realized.
  if (GTK_WIDGET_REALIZED(GTK_WIDGET(window_))) SetFixedFrameHints(GTK_WIDGET(window_)->window);
  else
    ConnectGuarded<void(GtkWidget*)>(
        window_, "realize", [](GtkWidget* w) { SetFixedFrameHints(w->window); }, true);
}

void Form::Show() {
  Guard guard(*this);
  const bool was_visible = Visible();
  gtk_widget_show(GTK_WIDGET(window_));
  ApplyScreenCursorTo(GTK_WIDGET(window_));
  if (!was_visible && OnShow) OnShow();
}

void Form::Hide() { gtk_widget_hide(GTK_WIDGET(window_)); }

bool Form::Visible() const { return GTK_WIDGET_VISIBLE(GTK_WIDGET(window_)); }

void Form::Activate() {
  gtk_window_present(window_);
  if (GdkWindow* w = GTK_WIDGET(window_)->window) gdk_window_focus(w, GDK_CURRENT_TIME);
}

bool Form::Close() {
  Guard guard(*this);
  // OnCloseQuery may refuse, and OnClose may turn the default kHide into kNone, which keeps the
  // form open, or kFree, which also releases it.
  if (OnCloseQuery && !OnCloseQuery()) return false;
  CloseAction action = CloseAction::kHide;
  if (OnClose) OnClose(action);
  if (action == CloseAction::kNone) return false;
  if (modal_loop_) {
    // A modal form only ends its loop; ShowModal hides it.
    if (modal_result_ == kResultNone) modal_result_ = kResultCancel;
    modal_loop_->Quit();
  } else {
    Hide();
  }
  // The guard above is still held here; its end is what asks the Application to schedule the
  // release.
  if (action == CloseAction::kFree) Release();
  return true;
}

int Form::ShowModal() {
  Guard guard(*this);
  modal_result_ = kResultNone;
  EventLoop loop;
  // modal_loop_ points at this local loop and is cleared as soon as Run returns, so Close and
  // SetModalResult quit it only while it runs.
  modal_loop_ = &loop;
  gtk_window_set_modal(window_, TRUE);
  Show();
  Activate();
  loop.Run();
  modal_loop_ = nullptr;
  gtk_window_set_modal(window_, FALSE);
  Hide();
  return modal_result_;
}

void Form::SetModalResult(int result) {
  modal_result_ = result;
  // Setting kResultNone clears the result without ending the modal loop.
  if (result != kResultNone && modal_loop_) modal_loop_->Quit();
}

void Form::Release() {
  // A second Release while one is pending does nothing, so the form is handed to the Application
  // once.
  if (release_pending_) return;
  release_pending_ = true;
  if (Application* app = Application::Current()) app->ReleaseForm(this);
}

void Form::OnConfigure(int width, int height) {
  // Configure events also come for moves; only a changed size fires OnResize.
  if (width == last_width_ && height == last_height_) return;
  last_width_ = width;
  last_height_ = height;
  if (OnResize) OnResize();
}

void CenterForm(const Form& parent, Form& child) {
  const Rect p = parent.Bounds();
  Rect c = child.Bounds();
  const core::FormBounds centred = core::CenterForm({p.left, p.top, p.width, p.height},
                                                    {c.left, c.top, c.width, c.height});
  c.left = centred.Left;
  c.top = centred.Top;
  child.SetBounds(c);
}

Rect CenteredOver(const Form* owner, int width, int height, const Rect& monitor) {
  // A hidden or absent owner gives way to the monitor, so the form is then centred on the monitor.
  const Rect over = owner && owner->Visible() ? owner->RequestedBounds() : monitor;
  const core::FormBounds centred =
      core::CenterForm({over.left, over.top, over.width, over.height}, {0, 0, width, height});
  // Keeps the form inside the monitor: with monitor left 0 and width 1920, a 400-wide form's left
  // stays in 0..1520, and a form wider than the monitor gets the monitor's left edge.
  const int left = std::clamp(centred.Left, monitor.left,
                              std::max(monitor.left, monitor.left + monitor.width - width));
  const int top = std::clamp(centred.Top, monitor.top,
                             std::max(monitor.top, monitor.top + monitor.height - height));
  return {left, top, width, height};
}

}  // namespace widgets
