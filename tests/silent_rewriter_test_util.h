// Changing a file's bytes without moving its times, as one long write that began before a reader
// opened the file does while it is still copying: the writes go through a shared mapping whose
// pages were made writable beforehand, and a write to such a page is not noticed by the file
// system. Header-only, shared by the suites of every layer that read files.
#pragma once

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <string_view>

namespace test_util {

class SilentRewriter {
 public:
  // Maps the whole file and writes every page once now (which may move its times).
  explicit SilentRewriter(const std::string& path) {
    fd_ = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    struct stat info;
    if (fd_ < 0 || ::fstat(fd_, &info) != 0 || info.st_size == 0) return;
    size_ = static_cast<size_t>(info.st_size);
    void* map = ::mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, 0);
    if (map == MAP_FAILED) return;
    map_ = static_cast<char*>(map);
    const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    for (size_t at = 0; at < size_; at += page) {
      volatile char* byte = map_ + at;
      *byte = *byte;
    }
  }
  ~SilentRewriter() {
    if (map_) ::munmap(map_, size_);
    if (fd_ >= 0) ::close(fd_);
  }
  SilentRewriter(const SilentRewriter&) = delete;
  SilentRewriter& operator=(const SilentRewriter&) = delete;

  bool ok() const { return map_ != nullptr; }
  // Puts `text`, of the file's size, in place of the file's bytes.
  void Rewrite(std::string_view text) {
    if (map_ && text.size() == size_) std::memcpy(map_, text.data(), size_);
  }

 private:
  int fd_ = -1;
  char* map_ = nullptr;
  size_t size_ = 0;
};

}  // namespace test_util
