// Type-ahead in the JSON tree over a real loaded document: typed letters go to the next shown row
// whose cell text (a member's name, an item's index label) starts with them.
#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "base/clock.h"
#include "tree/tree_fixture.h"
#include "widgets/gtk_environment.h"

namespace tree_test {
namespace {

TEST(TypeAheadTest, TypedTextMatchesWhatTheRowShows) {
  base::ScopedFakeClock clock(1'000'000);  // the pause between keys is the test's to make
  TreeFixture t;
  ASSERT_TRUE(t.Load(R"({"alpha": 1, "Beta": [10, 20, 30], "gamma": {"bx": 1}, "bravo": 2})"));
  struct Step {
    guint key;
    int pause_ms;                          // clock advance before the key
    std::vector<uint32_t> focus;           // expected focused node afterwards
  } steps[] = {
      {GDK_b, 0, {1}},         // no focus: from the first row; "Beta" ignores case
      {GDK_r, 0, {3}},         // "br"
      {GDK_g, 1100, {2}},      // a new prefix after the pause
      {GDK_b, 1100, {3}},      // the collapsed "gamma" lists no "bx" to match
      {GDK_Home, 1100, {0}},
      {GDK_Down, 0, {1}},
      {GDK_Right, 0, {1}},     // expands "Beta": items read "[0] : 10"...
      {GDK_bracketleft, 1100, {1, 0}},
      {GDK_2, 0, {1, 2}},      // "[2"
      {GDK_1, 1100, {1, 2}},   // values are not where a row's text starts
  };
  for (const Step& s : steps) {
    clock.AdvanceMs(s.pause_ms);
    widgets_test::SendKey(t.area(), s.key);
    widgets_test::Pump(5);
    std::vector<uint32_t> focused = t.store().IndexPath(t.tree().FocusedNode());
    EXPECT_EQ(focused, s.focus) << "key " << s.key;
  }
  EXPECT_EQ(t.provider().scans, 1);  // only the Right key scanned
  Screenshot("type_ahead");
}

}  // namespace
}  // namespace tree_test
