#include "app/viewer_process.h"

#include <cassert>
#include <cstdio>

#include "app/main_form.h"

namespace app {
namespace {

ViewerProcess* g_current = nullptr;

}  // namespace

ViewerProcess::ViewerProcess() { g_current = this; }

ViewerProcess::~ViewerProcess() {
  activation_.reset();
  hidden_main_form_.reset();
  settings_.reset();
  if (g_current == this) g_current = nullptr;
}

ViewerProcess* ViewerProcess::Current() { return g_current; }

void ViewerProcess::CreateSettings(std::string config_folder) {
  settings_ = std::make_unique<TVantrelViewerSettings>(std::move(config_folder));
  // A placement or a recent entry that could not be kept is not lost without a word.
  settings_->OnSaveFailed = [](const std::string& message) {
    std::fprintf(stderr, "viewer: %s\n", message.c_str());
  };
}

void ViewerProcess::CreateHiddenMainForm() {
  hidden_main_form_ = std::make_unique<widgets::Form>();
  // It gets its window without ever being mapped: showing and hiding it at once would flash
  // an empty window on a real desktop.
  gtk_window_set_skip_taskbar_hint(hidden_main_form_->Window(), TRUE);
  gtk_widget_realize(GTK_WIDGET(hidden_main_form_->Window()));
}

void ViewerProcess::CreateActivationTracker() {
  activation_ = std::make_unique<widgets::ApplicationActivation>();
  activation_->OnActivate = [this] {
    if (activation_target_) activation_target_->ApplicationOnActivate();
  };
  activation_->OnDeactivate = [this] {
    if (activation_target_) activation_target_->ApplicationOnDeactivate();
  };
}

TVantrelViewerSettings& Settings() {
  assert(g_current && g_current->Settings());
  return *g_current->Settings();
}

}  // namespace app
