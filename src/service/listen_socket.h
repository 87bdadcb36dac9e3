// The service's listening TCP socket, opened before the server library takes it over.
#pragma once

#include <string>

namespace service {

// Opens a non-blocking socket listening on `host` (a name or an address; the first address it
// resolves to that can be bound) and `port` (0: any free port). Returns the descriptor and sets
// `*bound_port`, or returns -1 with a one-line reason in `error`.
int OpenListenSocket(const std::string& host, int port, int* bound_port, std::string* error);

}  // namespace service
