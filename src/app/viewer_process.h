// The process-wide objects of the viewer and their accessors.
//
// The start-up (viewer_program.h) creates them in its fixed order and frees them after every
// window is gone; GUI tests create the same set around the windows they build. Between those
// points the accessors below are valid; outside them they must not be called.
//
//   Settings         the one settings object (Config.json), created with its defaults
//   HiddenMainForm   the plain hidden form that stands as the application's main form, so that
//                    no document window is the one whose closing ends the program
//   Activation       whether the program as a whole is active, derived from all our windows;
//                    its events reach the main window activated last (SetActivationTarget)
//
// The credential manager and the web-service wrapper join this set when they are built; their
// places in the start-up order are marked in viewer_program.cc. The single-instance object
// belongs to the program itself, which gives it up first at exit.
// Main thread only.
#pragma once

#include <memory>
#include <string>

#include "app/model/viewer_settings.h"
#include "widgets/app_activation.h"
#include "widgets/form.h"

namespace app {

class TMainForm;

class ViewerProcess {
 public:
  // Only one exists at a time; it becomes the current one.
  ViewerProcess();
  // Frees what was created, newest first. Every main window must be gone by then.
  ~ViewerProcess();
  ViewerProcess(const ViewerProcess&) = delete;
  ViewerProcess& operator=(const ViewerProcess&) = delete;

  static ViewerProcess* Current();

  // Start-up steps, each once, in this order (see viewer_program.cc).
  void CreateSettings(std::string config_folder);
  // Needs GTK.
  void CreateHiddenMainForm();
  // Needs GTK.
  void CreateActivationTracker();

  TVantrelViewerSettings* Settings() const { return settings_.get(); }
  widgets::Form* HiddenMainForm() const { return hidden_main_form_.get(); }
  widgets::ApplicationActivation* Activation() const { return activation_.get(); }

  // The window whose ApplicationOnActivate and ApplicationOnDeactivate receive the program's
  // activation changes: the main window activated last; null when none (or it was destroyed).
  TMainForm* ActivationTarget() const { return activation_target_; }
  void SetActivationTarget(TMainForm* window) { activation_target_ = window; }

  // The application title (the caption of the window activated or captioned last).
  const std::string& Title() const { return title_; }
  void SetTitle(std::string title) { title_ = std::move(title); }

 private:
  std::unique_ptr<TVantrelViewerSettings> settings_;
  std::unique_ptr<widgets::Form> hidden_main_form_;
  std::unique_ptr<widgets::ApplicationActivation> activation_;
  TMainForm* activation_target_ = nullptr;
  std::string title_;
};

// The current process's settings; valid from the settings step on.
TVantrelViewerSettings& Settings();

}  // namespace app
