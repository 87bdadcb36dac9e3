#include "app/one_instance.h"

#include <glib.h>

#include <chrono>
#include <cstdio>

#include "app/main_form.h"
#include "app/window_list.h"
#include "base/delimited_text.h"
#include "base/local_channel.h"
#include "widgets/application.h"

namespace app {
namespace {

using Clock = std::chrono::steady_clock;

// Start-up never waits longer than this on a running instance, however it behaves.
constexpr std::chrono::milliseconds kHandOverBudget{1000};

// The object that listens, while one does.
TOneInstance* g_listening = nullptr;

}  // namespace

bool MainLoopIsFree() {
  // Start-up and clean-up run outside the main loop: the first window is still being made, or
  // the last one is gone.
  const widgets::Application* application = widgets::Application::Current();
  if (!application || application->LoopDepth() != 1 || g_main_depth() > 1) return false;
  for (const TMainForm* window : WindowList::Windows())
    if (window->Loading()) return false;
  return true;
}

TOneInstance::TOneInstance(std::string identifier)
    : Identifier(std::move(identifier)), IsFree(MainLoopIsFree) {
  retry_.OnTimer = [this] { CheckMessages(); };
}

TOneInstance::~TOneInstance() { Stop(); }

TOneInstance::Role TOneInstance::Start() {
  if (IsServer()) return Role::kServer;
  if (IsClient()) return Role::kClient;
  std::string error;
  path_ = base::LocalChannelPath(Identifier, &error);
  if (path_.empty()) {
    std::fprintf(stderr, "viewer: single instance off: %s\n", error.c_str());
    return Role::kAlone;
  }
  bool held = false;
  if (TakeChannel(&held)) return Role::kServer;
  if (held) {
    client_ = true;
    return Role::kClient;
  }
  return Role::kAlone;
}

bool TOneInstance::TakeChannel(bool* held) {
  std::string error;
  listener_ = base::LocalChannelListener::Listen(
      path_, [this](std::string text) { ServerMessageQueued(std::move(text)); }, &error, held);
  if (!listener_) {
    if (!*held) std::fprintf(stderr, "viewer: single instance off: %s\n", error.c_str());
    return false;
  }
  client_ = false;
  g_listening = this;
  return true;
}

void TOneInstance::Stop() {
  retry_.SetEnabled(false);
  queue_.clear();
  listener_.reset();
  client_ = false;
  if (g_listening == this) g_listening = nullptr;
}

void TOneInstance::Close() {
  if (!listener_) return;
  std::vector<std::string> texts(std::make_move_iterator(queue_.begin()),
                                 std::make_move_iterator(queue_.end()));
  queue_.clear();
  // Those still on their way confirmed later than any queued one.
  for (std::string& text : listener_->Close())
    if (Acceptable(text)) texts.push_back(std::move(text));
  Stop();
  for (const std::string& text : texts)
    if (OnUnopened) OnUnopened(base::SplitDelimited(text));
}

bool TOneInstance::PostParams(const std::vector<std::string>& params) {
  if (!IsClient()) return false;
  const std::string text = base::JoinDelimited(params);
  const auto deadline = Clock::now() + kHandOverBudget;
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return false;
    switch (base::SendLocalMessage(path_, text, left)) {
      case base::LocalSendResult::kSent:
        return true;
      case base::LocalSendResult::kFailed:
        return false;
      case base::LocalSendResult::kNoListener: {
        // The running instance ended (its channel is free now: this process takes it), is
        // ending (it gives the channel up in a moment), or is starting (its lock held, its socket
        // not made yet).
        bool held = false;
        if (TakeChannel(&held)) return false;
        if (!held) return false;
        g_usleep(20 * 1000);
        break;
      }
    }
  }
}

void TOneInstance::CheckMessages() {
  if (queue_.empty()) {
    retry_.SetEnabled(false);
    return;
  }
  if (IsFree && !IsFree()) {
    retry_.SetEnabled(true);
    return;
  }
  std::string text = std::move(queue_.front());
  queue_.pop_front();
  // The next one, if any, waits for a later turn of the loop: this one may open a window.
  retry_.SetEnabled(!queue_.empty());
  ServerMessage(text);
}

void TOneInstance::ServerMessage(const std::string& text) {
  const std::vector<std::string> params = base::SplitDelimited(text);
  if (OnReceivedParams) OnReceivedParams(params);
}

bool TOneInstance::Acceptable(const std::string& text) {
  // A launch of ours sends names from its command line, which cannot hold a zero byte: a text
  // with one comes from something else, and a name cut short there would open another file.
  if (text.find('\0') == std::string::npos) return true;
  std::fprintf(stderr, "viewer: refused a hand-over whose names hold a zero byte\n");
  return false;
}

void TOneInstance::ServerMessageQueued(std::string text) {
  if (!Acceptable(text)) return;
  queue_.push_back(std::move(text));
  CheckMessages();
}

void EndHandOvers() {
  if (g_listening) g_listening->Close();
}

}  // namespace app
