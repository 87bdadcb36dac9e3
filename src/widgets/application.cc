#include "widgets/application.h"

#include <gtk/gtk.h>

#include <algorithm>

#include "widgets/form.h"

namespace widgets {
namespace {

Application* g_current = nullptr;

// ProcessMessages handles at most this many events per call.
constexpr int kMaxEventsPerProcess = 10000;

}  // namespace

bool EventLoop::Run() {
  Application* app = Application::Current();
  if (!app || app->terminated_ || quit_ || running_) return app && !app->terminated_;
  app->loops_.push_back(this);
  running_ = true;
  gtk_main();
  running_ = false;
  app->loops_.pop_back();
  // Unwind: the loop below us ends too when it was asked to while we ran, or on terminate.
  if (!app->loops_.empty() && (app->terminated_ || app->loops_.back()->quit_)) gtk_main_quit();
  return !app->terminated_;
}

void EventLoop::Quit() {
  if (quit_) return;
  quit_ = true;
  Application* app = Application::Current();
  if (running_ && app && !app->loops_.empty() && app->loops_.back() == this) gtk_main_quit();
}

Application::Application() {
  g_current = this;
  release_idle_.OnIdle = [this] { DeleteReleasedForms(); };
}

Application::~Application() {
  release_idle_.Cancel();
  // Deleting a form may release others; loop until none is left.
  while (!released_.empty()) {
    Form* f = released_.back();
    released_.pop_back();
    delete f;
  }
  if (g_current == this) g_current = nullptr;
}

Application* Application::Current() { return g_current; }

void Application::Run() {
  EventLoop main_loop;
  main_loop.Run();
}

void Application::ProcessMessages() {
  for (int i = 0; i < kMaxEventsPerProcess && !terminated_ && gtk_events_pending(); ++i)
    gtk_main_iteration_do(FALSE);
}

void Application::Terminate() {
  if (terminated_) return;
  terminated_ = true;
  if (!loops_.empty()) gtk_main_quit();
}

void Application::ReleaseForm(Form* form) {
  if (!form || std::find(released_.begin(), released_.end(), form) != released_.end()) return;
  released_.push_back(form);
  ScheduleReleases();
}

void Application::ScheduleReleases() {
  if (!released_.empty()) release_idle_.Schedule();
}

void Application::DeleteReleasedForms() {
  // A form still in use stays listed; its last Guard schedules this again.
  for (bool deleted = true; deleted;) {
    deleted = false;
    for (size_t i = 0; i < released_.size(); ++i) {
      Form* f = released_[i];
      if (f->InUse()) continue;
      released_.erase(released_.begin() + static_cast<std::ptrdiff_t>(i));
      delete f;  // may release further forms: restart the scan
      deleted = true;
      break;
    }
  }
}

}  // namespace widgets
