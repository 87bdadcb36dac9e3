#include "widgets/type_ahead_search.h"

#include <glib.h>

#include <string_view>
#include <utility>

#include "base/clock.h"

namespace widgets {

using core::Node;

namespace {

// The case-folded form of `text`'s valid UTF-8 start (a cut character or a stray byte ends it).
std::string Fold(std::string_view text) {
  const char* end = text.data();
  g_utf8_validate(text.data(), static_cast<gssize>(text.size()), &end);
  gchar* folded = g_utf8_casefold(text.data(), end - text.data());
  std::string result(folded);
  g_free(folded);
  return result;
}

// The character a key types for type-ahead, 0 when it types none or the tree gives the key a
// meaning of its own.
gunichar TypedCharacter(guint keyval, GdkModifierType state) {
  if (state & (GDK_CONTROL_MASK | GDK_MOD1_MASK)) return 0;
  const gunichar c = gdk_keyval_to_unicode(keyval);
  if (c == 0 || !g_unichar_isprint(c)) return 0;
  switch (c) {
    case ' ':
    case '+':
    case '-':
    case '*':
      return 0;
    default:
      return c;
  }
}

}  // namespace

TypeAheadSearch::TypeAheadSearch(core::NodeStore& store, TextSource text, FoundHandler found)
    : store_(store), text_(std::move(text)), found_(std::move(found)) {
  idle_.OnIdle = [this] { RunSlice(); };
}

bool TypeAheadSearch::Key(guint keyval, GdkModifierType state, Node* focus) {
  const gunichar c = TypedCharacter(keyval, state);
  if (c == 0) return false;
  const int64_t now = base::NowMs();
  const bool fresh = typed_.empty() || now - last_key_ms_ >= kPrefixPauseMs;
  last_key_ms_ = now;
  if (fresh) typed_.clear();
  char utf8[6];
  typed_.append(utf8, g_unichar_to_utf8(c, utf8));
  folded_ = Fold(typed_);

  // A new prefix steps past the focused row; a longer one may still match it.
  Node* start = focus ? (fresh ? store_.NextVisible(focus) : focus) : nullptr;
  if (!start) start = store_.FirstVisible();
  next_ = start;
  remaining_ = store_.VisibleRowCount();
  epoch_ = store_.Epoch();
  idle_.Cancel();
  RunSlice();
  return true;
}

void TypeAheadSearch::Reset() {
  typed_.clear();
  folded_.clear();
  next_ = nullptr;
  remaining_ = 0;
  idle_.Cancel();
}

void TypeAheadSearch::RunSlice() {
  if (store_.Epoch() != epoch_) next_ = nullptr;  // the row we were at may be gone
  for (int64_t n = 0; n < kRowsPerSlice && remaining_ > 0 && next_; ++n, --remaining_) {
    Node* node = next_;
    next_ = store_.NextVisible(node);
    if (!next_) next_ = store_.FirstVisible();
    // Between slices the user may have collapsed the node's parent.
    if (store_.IsVisible(node) && Matches(node)) {
      next_ = nullptr;
      remaining_ = 0;
      found_(node);  // may run a nested loop or destroy this: nothing follows
      return;
    }
  }
  if (remaining_ > 0 && next_)
    idle_.Schedule();
  else
    next_ = nullptr;
}

bool TypeAheadSearch::Matches(Node* node) {
  // Folding may change a character's length; four bytes of text per folded byte always suffice.
  const size_t limit = folded_.size() * 4 + 8;
  std::string text = text_(node, limit);
  if (text.size() > limit) text.resize(limit);
  return Fold(text).starts_with(folded_);
}

}  // namespace widgets
