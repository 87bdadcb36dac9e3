// The tree's key filter: which keys it withholds from its own handling.
#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>

#include "tree/viewer.h"

namespace tree {
namespace {

TEST(KeyFilterTest, CtrlShiftPlusAndMinusAreWithheld) {
  const auto none = GdkModifierType(0);
  const auto ctrl = GDK_CONTROL_MASK;
  const auto shift = GDK_SHIFT_MASK;
  const auto both = GdkModifierType(GDK_CONTROL_MASK | GDK_SHIFT_MASK);
  const auto both_alt = GdkModifierType(GDK_CONTROL_MASK | GDK_SHIFT_MASK | GDK_MOD1_MASK);
  const struct {
    guint key;
    GdkModifierType mods;
    bool passes;
  } cases[] = {
      // The =/+ and -/_ keys of the main keyboard (with Shift they give + and _) and the keypad.
      {GDK_equal, both, false},      {GDK_plus, both, false},     {GDK_KP_Add, both, false},
      {GDK_minus, both, false},      {GDK_underscore, both, false}, {GDK_KP_Subtract, both, false},
      {GDK_plus, both_alt, false},
      // Without both modifiers they reach the tree as usual.
      {GDK_equal, ctrl, true},       {GDK_plus, shift, true},     {GDK_KP_Add, none, true},
      {GDK_KP_Subtract, ctrl, true}, {GDK_minus, shift, true},    {GDK_KP_Add, shift, true},
      // Other keys pass whatever the modifiers.
      {GDK_Right, both, true},       {GDK_a, both, true},         {GDK_KP_Multiply, both, true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(TVViewer::KeyActionFilter(c.key, c.mods), c.passes) << c.key << " " << c.mods;
}

}  // namespace
}  // namespace tree
