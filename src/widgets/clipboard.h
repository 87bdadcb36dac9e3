// Plain text on the desktop clipboard (the CLIPBOARD selection).
//
// The text is kept by the program and handed out whenever another program pastes, until some
// other program takes the clipboard over; it is handed out as it is, byte for byte (GTK offers it
// as UTF8_STRING and the plain-text targets). Main thread only; both calls need an open display.
#pragma once

#include <optional>
#include <string>

namespace widgets {

// Takes `text` over as the clipboard's content. False when there is no display or GTK refused
// the ownership; the clipboard is then unchanged.
bool SetClipboardText(std::string text);

// The clipboard's text, or nullopt when it offers none. Waits for the owner's answer in a nested
// event loop (gtk_clipboard_wait_for_text): anything may run meanwhile.
std::optional<std::string> ReadClipboardText();

}  // namespace widgets
