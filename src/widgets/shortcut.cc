/*
 * Turns GDK key values and key events into ShortCut values and shortcuts back into display text.
 * MakeShortCut and ShortCutFromKeyEvent both pass the key through NormalizeKey, so keys reached
 * through different keypad or shift variants compare equal.
 */
#include "widgets/shortcut.h"

#include <gdk/gdkkeysyms.h>

#include <cstdio>

namespace widgets {
namespace {

struct KeyName {
  guint key;
  const char* name;
};

// Names of the keys that have no printable character of their own.
constexpr KeyName kKeyNames[] = {
    {GDK_Return, "Enter"},   {GDK_Escape, "Esc"},      {GDK_Tab, "Tab"},
    {GDK_BackSpace, "BkSp"}, {GDK_space, "Space"},     {GDK_Delete, "Del"},
    {GDK_Insert, "Ins"},     {GDK_Home, "Home"},       {GDK_End, "End"},
    {GDK_Page_Up, "PgUp"},   {GDK_Page_Down, "PgDn"},  {GDK_Left, "Left"},
    {GDK_Right, "Right"},    {GDK_Up, "Up"},           {GDK_Down, "Down"},
};

}  // namespace

guint NormalizeKey(guint keyval) {
  switch (keyval) {
    case GDK_KP_Enter:
    case GDK_ISO_Enter:
      // Keypad Enter and ISO Enter become Return, and ISO_Left_Tab becomes Tab. Any Shift held
      // comes from the modifiers, not from the key.
      return GDK_Return;
    case GDK_ISO_Left_Tab:
      return GDK_Tab;
    default:
      // Other keys are lowered, so GDK_E becomes GDK_e. Keys without case come back unchanged.
      return gdk_keyval_to_lower(keyval);
  }
}

ShortCut MakeShortCut(guint keyval, ShiftState shift) { return {NormalizeKey(keyval), shift}; }

ShiftState ShiftStateFromModifiers(guint modifiers) {
  ShiftState s = 0;
  if (modifiers & GDK_SHIFT_MASK) s |= kShift;
  // Alt is read from MOD1. Masks other than Shift, MOD1 and Control are dropped.
  if (modifiers & GDK_MOD1_MASK) s |= kAlt;
  if (modifiers & GDK_CONTROL_MASK) s |= kCtrl;
  return s;
}

GdkModifierType ModifiersFromShiftState(ShiftState shift) {
  guint m = 0;
  if (shift & kShift) m |= GDK_SHIFT_MASK;
  if (shift & kAlt) m |= GDK_MOD1_MASK;
  if (shift & kCtrl) m |= GDK_CONTROL_MASK;
  return static_cast<GdkModifierType>(m);
}

ShortCut ShortCutFromKeyEvent(const GdkEventKey* event) {
  guint key = event->keyval;
  // The unshifted level of the physical key, so Shift never changes which key it is.
  guint base = 0;
  // Translating the hardware keycode with no modifiers in the event's group gives the unshifted
  // key. On a US layout, Shift+1 reports '!' as keyval but '1' as base.
  if (gdk_keymap_translate_keyboard_state(gdk_keymap_get_default(), event->hardware_keycode,
                                          GdkModifierType(0), event->group, &base, nullptr,
                                          nullptr, nullptr) &&
      base != 0 && base != GDK_VoidSymbol) {
    // The keypad keeps its own keys (the NumLock level is what the user means there).
    if (!(key >= GDK_KP_Space && key <= GDK_KP_9)) key = base;
  }
  return {NormalizeKey(key), ShiftStateFromModifiers(event->state)};
}

std::string ShortCutToText(const ShortCut& shortcut) {
  if (shortcut.empty()) return "";
  std::string text;
  if (shortcut.shift & kCtrl) text += "Ctrl+";
  if (shortcut.shift & kShift) text += "Shift+";
  if (shortcut.shift & kAlt) text += "Alt+";
  const guint key = shortcut.key;
  // Function keys are numbered from F1: GDK_F3 gives "F3", up to "F35".
  if (key >= GDK_F1 && key <= GDK_F35) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "F%u", key - GDK_F1 + 1);
    return text + buf;
  }
  for (const KeyName& k : kKeyNames)
    if (k.key == key) return text + k.name;
  // Other keys are shown as their upper-case character, so a stored 'n' prints as "N". Code points
  // up to 0x20 fall through to the name below.
  const gunichar c = gdk_keyval_to_unicode(gdk_keyval_to_upper(key));
  if (c > 0x20) {
    char buf[8] = {};
    g_unichar_to_utf8(c, buf);
    return text + buf;
  }
  // Keys with no printable character and no table entry fall back to GDK's key name, or "?" when
  // GDK has none.
  const char* name = gdk_keyval_name(key);
  return text + (name ? name : "?");
}

}  // namespace widgets
