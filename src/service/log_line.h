// The lines vantrel-service prints on stderr for its operator. Much of what they show comes from
// clients (paths, methods, the server library's reports on what a client sent), so every byte
// that could drive a terminal or forge a line is written as an escape.
#pragma once

#include <string>
#include <string_view>

namespace service {

// `text` with printable ASCII kept, the backslash doubled and every other byte (control bytes,
// DEL, bytes above 0x7f) written as \xHH, so the result is one inert line.
std::string EscapeForLog(std::string_view text);

// Prints "vantrel-service: " and the escaped `text` as one line on stderr, in one call, so lines
// of the server's threads never interleave. Any thread.
void PrintLogLine(std::string_view text);

// Appends `text` as a JSON string for the request log, which keeps what clients sent: valid
// UTF-8 is kept, every byte that is not part of it becomes \ufffd, and every character that could
// act on a terminal or a viewer showing the log, or hide or reorder the text around it, is
// written as a \u escape: the controls (C0, DEL, C1), the format characters (bidirectional
// embeddings, overrides and isolates, zero-width characters, the byte-order mark, ...) and the
// line and paragraph separators.
void AppendLogJsonString(std::string& out, std::string_view text);

}  // namespace service
