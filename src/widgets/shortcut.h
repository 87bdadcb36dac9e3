// Keyboard shortcuts as menus and the window's key handling compare them: one key and the set of
// Ctrl, Shift and Alt held with it.
//
// A key press is reduced to the key of its unshifted level (Shift+E and Shift+e, or Ctrl+Shift+,
// and Ctrl+<, are the same key with Shift), so a shortcut matches however the keyboard layout
// produces the character. Letters are kept in lower case. Main thread only where a display is
// involved (FromKeyEvent); the rest is pure.
#pragma once

#include <gdk/gdk.h>

#include <cstdint>
#include <string>

namespace widgets {

// Modifier keys of a shortcut or held now, as bits.
using ShiftState = uint32_t;
inline constexpr ShiftState kShift = 1;
inline constexpr ShiftState kAlt = 2;
inline constexpr ShiftState kCtrl = 4;

struct ShortCut {
  guint key = 0;  // a normalised GDK key value (see NormalizeKey); 0: no shortcut
  ShiftState shift = 0;

  bool empty() const { return key == 0; }
  bool operator==(const ShortCut&) const = default;
};

// Letters in lower case, the keypad's Enter as Enter, the left tab as Tab; others unchanged.
guint NormalizeKey(guint keyval);
ShortCut MakeShortCut(guint keyval, ShiftState shift = 0);

// Ctrl, Shift and Alt of a GDK modifier mask.
ShiftState ShiftStateFromModifiers(guint modifiers);
GdkModifierType ModifiersFromShiftState(ShiftState shift);

// The key of an event at its unshifted level with the modifiers held: what menus match against.
ShortCut ShortCutFromKeyEvent(const GdkEventKey* event);

// The text menus and tables show: modifiers in the order Ctrl, Shift, Alt, then the key
// ("Ctrl+Shift+N", "Shift+Alt+Right", "Ctrl+,", "F3", "Alt+F4"); "" for no shortcut.
std::string ShortCutToText(const ShortCut& shortcut);

}  // namespace widgets
