// Speaking the single-instance channel's wire form by hand, one step at a time, as a sender that
// a test holds between its steps. Header-only, shared by the channel's tests of every layer.
#pragma once

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <string>

namespace test_util {

// The text as a sender puts it on the wire: its length, then its bytes.
inline std::string Frame(const std::string& text) {
  std::string frame;
  for (int i = 0; i < 4; ++i) frame += static_cast<char>((text.size() >> (8 * i)) & 0xFF);
  return frame + text;
}

// Writes `bytes` to `fd` whole, whether or not its peer is still there.
inline bool SendAll(int fd, const std::string& bytes) {
  return send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
}

// One byte from `fd` within a second; -1 when none came (or the peer closed).
inline int ReadByte(int fd) {
  pollfd p{fd, POLLIN, 0};
  char byte = 0;
  if (poll(&p, 1, 1000) != 1 || recv(fd, &byte, 1, 0) != 1) return -1;
  return static_cast<unsigned char>(byte);
}

// A client connected to the socket at `path`; -1 when nobody listens there.
inline int ConnectTo(const std::string& path) {
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

}  // namespace test_util
