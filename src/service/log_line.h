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

}  // namespace service
