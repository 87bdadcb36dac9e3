/*
 * Counts errors raised in callbacks and forwards them to a replaceable reporter. Also implements
 * SignalConnection, a handle to one GObject signal handler that tracks its instance through a weak
 * pointer. Once the object is finalized, disconnecting or blocking through the handle does nothing
 * and connected() returns false. MakeConnection hands the closure to GLib, which deletes it
 * through DestroyClosure when it releases the handler.
 */
#include "widgets/signal.h"

namespace widgets {
namespace {

CallbackErrorReporter& Reporter() {
  static CallbackErrorReporter reporter;
  return reporter;
}
size_t g_error_count = 0;

}  // namespace

void SetCallbackErrorReporter(CallbackErrorReporter reporter) { Reporter() = std::move(reporter); }

void ReportCallbackError(const char* where, const char* what) noexcept {
  // The error is counted before reporting, so it counts even when no reporter is installed or the
  // reporter throws.
  ++g_error_count;
  try {
    if (Reporter()) Reporter()(where ? where : "", what ? what : "");
  } catch (...) {
    // A failing reporter must not turn one error into a crash inside GTK.
  }
}

size_t CallbackErrorCount() { return g_error_count; }

struct SignalConnection::State {
  // Cleared by GObject when the instance is finalized (weak pointer).
  GObject* instance = nullptr;
  gulong id = 0;
};

void SignalConnection::StateDeleter::operator()(State* s) const {
  // The weak pointer is removed while the instance is alive, so GObject never writes into the
  // deleted State. A null instance means the object is already gone and there is nothing to
  // remove.
  if (s->instance) g_object_remove_weak_pointer(s->instance, reinterpret_cast<gpointer*>(&s->instance));
  delete s;
}

void SignalConnection::Disconnect() {
  if (!state_) return;
  // Checks the handler first, so an id GLib has already dropped is never disconnected.
  if (state_->instance && g_signal_handler_is_connected(state_->instance, state_->id))
    g_signal_handler_disconnect(state_->instance, state_->id);
  // Resetting state_ makes a second Disconnect return at once.
  state_.reset();
}

bool SignalConnection::connected() const {
  return state_ && state_->instance && g_signal_handler_is_connected(state_->instance, state_->id);
}

void SignalConnection::Block(bool block) {
  // Does nothing for a disconnected or finalized handle. GLib's block count nests, so each
  // Block(true) needs a matching Block(false).
  if (!connected()) return;
  if (block)
    g_signal_handler_block(state_->instance, state_->id);
  else
    g_signal_handler_unblock(state_->instance, state_->id);
}

namespace signal_internal {

void DestroyClosure(gpointer data, GClosure*) { delete static_cast<ClosureBase*>(data); }

SignalConnection MakeConnection(gpointer instance, const char* signal, GCallback thunk,
                                ClosureBase* closure, bool after) {
  SignalConnection c;
  gulong id = g_signal_connect_data(instance, signal, thunk, closure, &DestroyClosure,
                                    after ? G_CONNECT_AFTER : GConnectFlags(0));
  if (id == 0) {  // unknown signal: GLib warned but never took the closure
    delete closure;
    return c;
  }
  c.state_.reset(new SignalConnection::State);
  c.state_->instance = G_OBJECT(instance);
  c.state_->id = id;
  // The weak pointer's address lies in the heap-allocated State, so it stays valid when the
  // returned handle is moved.
  g_object_add_weak_pointer(c.state_->instance, reinterpret_cast<gpointer*>(&c.state_->instance));
  return c;
}

}  // namespace signal_internal
}  // namespace widgets
