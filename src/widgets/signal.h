// Every GTK/GLib callback of the program enters C++ through the trampolines of this file, so no
// exception ever unwinds through GTK's C frames: a throwing handler is reported through the
// callback-error reporter and the signal gets a neutral return value (FALSE, 0, nullptr).
//
// A SignalConnection disconnects its handler when it is destroyed or reset, so a C++ object that
// connects to a GTK object it does not own never receives a callback after its death. When the GTK
// object dies first the connection notices it (a weak pointer) and destruction does nothing.
#pragma once

#include <glib-object.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>

namespace widgets {

// Receives the signal or source name and the exception text of a handler that threw. Installed
// by the shell (which shows or logs it); without one the error is only counted. Main thread only.
using CallbackErrorReporter = std::function<void(const char* where, const char* what)>;
void SetCallbackErrorReporter(CallbackErrorReporter reporter);
// Never throws: a reporter that throws is ignored.
void ReportCallbackError(const char* where, const char* what) noexcept;
// Number of errors reported since start-up (tests read it).
size_t CallbackErrorCount();

// Runs `fn()` and returns its value, or `fallback` when it throws (after reporting).
template <typename R, typename F>
R CallGuarded(const char* where, R fallback, F&& fn) noexcept {
  try {
    return std::forward<F>(fn)();
  } catch (const std::exception& e) {
    ReportCallbackError(where, e.what());
  } catch (...) {
    ReportCallbackError(where, "unknown exception");
  }
  return fallback;
}
template <typename F>
void CallGuarded(const char* where, F&& fn) noexcept {
  try {
    std::forward<F>(fn)();
  } catch (const std::exception& e) {
    ReportCallbackError(where, e.what());
  } catch (...) {
    ReportCallbackError(where, "unknown exception");
  }
}

class SignalConnection;

namespace signal_internal {

struct ClosureBase {
  explicit ClosureBase(const char* s) : signal(s) {}
  virtual ~ClosureBase() = default;
  std::string signal;
};

template <typename R, typename... Args>
struct Closure : ClosureBase {
  Closure(const char* s, std::function<R(Args...)> f) : ClosureBase(s), fn(std::move(f)) {}
  std::function<R(Args...)> fn;

  // The C handler GTK calls: the signal's own arguments, then our closure as user data.
  static R Thunk(Args... args, gpointer data) {
    auto* self = static_cast<Closure*>(data);
    if constexpr (std::is_void_v<R>) {
      CallGuarded(self->signal.c_str(), [&] { self->fn(args...); });
    } else {
      return CallGuarded(self->signal.c_str(), R{}, [&] { return self->fn(args...); });
    }
  }
};

void DestroyClosure(gpointer data, GClosure*);
SignalConnection MakeConnection(gpointer instance, const char* signal, GCallback thunk,
                                ClosureBase* closure, bool after);

}  // namespace signal_internal

// One connected handler. Move-only: two owners would disconnect twice.
class SignalConnection {
 public:
  SignalConnection() = default;
  ~SignalConnection() { Disconnect(); }
  SignalConnection(SignalConnection&&) noexcept = default;
  SignalConnection& operator=(SignalConnection&& other) noexcept {
    if (this != &other) {
      Disconnect();
      state_ = std::move(other.state_);
    }
    return *this;
  }
  SignalConnection(const SignalConnection&) = delete;
  SignalConnection& operator=(const SignalConnection&) = delete;

  // Disconnects when the instance still lives; idempotent.
  void Disconnect();
  // True while the handler is connected and its instance alive.
  bool connected() const;
  // Blocks or unblocks the handler (for the "our own update" guard of setters); no-op when gone.
  void Block(bool block);

 private:
  friend SignalConnection signal_internal::MakeConnection(gpointer, const char*, GCallback,
                                                          signal_internal::ClosureBase*, bool);
  struct State;
  struct StateDeleter {
    void operator()(State* s) const;
  };
  std::unique_ptr<State, StateDeleter> state_;
};

// Connects `fn` to `signal` of `instance`. `Sig` is the handler's C signature without the trailing
// user-data pointer, e.g. Connect<gboolean(GtkWidget*, GdkEventExpose*)>(w, "expose-event", ...).
// The returned connection must not outlive what `fn` captures; destroying it disconnects.
template <typename Sig>
SignalConnection Connect(gpointer instance, const char* signal, std::function<Sig> fn,
                         bool after = false);

template <typename Sig>
struct ConnectHelper;
template <typename R, typename... Args>
struct ConnectHelper<R(Args...)> {
  static SignalConnection Do(gpointer instance, const char* signal, std::function<R(Args...)> fn,
                             bool after) {
    using C = signal_internal::Closure<R, Args...>;
    auto* closure = new C(signal, std::move(fn));
    return signal_internal::MakeConnection(instance, signal, G_CALLBACK(&C::Thunk), closure,
                                           after);
  }
};

template <typename Sig>
SignalConnection Connect(gpointer instance, const char* signal, std::function<Sig> fn, bool after) {
  return ConnectHelper<Sig>::Do(instance, signal, std::move(fn), after);
}

}  // namespace widgets
