#include "base/file_util.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "silent_rewriter_test_util.h"

namespace base {
namespace {

class FileUtilTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FileStatus status = MakeTempDirectory("file_util_test.", &dir_);
    ASSERT_TRUE(status.ok()) << status.message;
  }
  void TearDown() override {
    // Tests may have made folders read-only; give the owner back write access first.
    ::chmod(dir_.c_str(), 0700);
    FileStatus status = RemoveRecursively(dir_);
    EXPECT_TRUE(status.ok()) << status.message;
    EXPECT_FALSE(PathExists(dir_));
  }

  std::string Path(const std::string& name) const { return dir_ + "/" + name; }

  void Write(const std::string& name, const std::string& content) {
    FILE* file = std::fopen(Path(name).c_str(), "wb");
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(std::fwrite(content.data(), 1, content.size(), file), content.size());
    ASSERT_EQ(std::fclose(file), 0);
  }

  std::vector<std::string> Entries(const std::string& folder) const {
    std::vector<std::string> names;
    DIR* listing = ::opendir(folder.c_str());
    if (!listing) return names;
    while (dirent* entry = ::readdir(listing)) {
      std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(listing);
    return names;
  }

  static mode_t ModeOf(const std::string& path) {
    struct stat info;
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
  }

  std::string dir_;
};

TEST_F(FileUtilTest, QueriesFollowLinksAndAnswerFalseForMissingPaths) {
  Write("file.json", "12345");
  ASSERT_EQ(::mkdir(Path("folder").c_str(), 0700), 0);
  ASSERT_EQ(::symlink(Path("file.json").c_str(), Path("link").c_str()), 0);
  ASSERT_EQ(::symlink(Path("nowhere").c_str(), Path("dangling").c_str()), 0);
  ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0600), 0);

  struct Case {
    std::string name;
    bool exists, regular, directory;
    std::optional<uint64_t> size;
  };
  const Case cases[] = {
      {"file.json", true, true, false, 5},
      {"folder", true, false, true, std::nullopt},
      {"link", true, true, false, 5},
      {"dangling", false, false, false, std::nullopt},
      {"missing", false, false, false, std::nullopt},
      {"fifo", true, false, false, std::nullopt},
      {"file.json/below", false, false, false, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(PathExists(Path(c.name)), c.exists);
    EXPECT_EQ(IsRegularFile(Path(c.name)), c.regular);
    EXPECT_EQ(IsDirectory(Path(c.name)), c.directory);
    EXPECT_EQ(FileSize(Path(c.name)), c.size);
  }
}

TEST_F(FileUtilTest, ReadsWholeFilesWithEveryByte) {
  std::string content("{\"a\":\0\xff\xfe\r\n}", 11);
  content += std::string(100000, 'x');
  Write("data.json", content);

  std::string text;
  FileStatus status = ReadFileToString(Path("data.json"), &text);
  ASSERT_TRUE(status.ok()) << status.message;
  EXPECT_EQ(text, content);

  std::unique_ptr<DocumentBuffer> buffer;
  status = ReadFileToBuffer(Path("data.json"), &buffer);
  ASSERT_TRUE(status.ok()) << status.message;
  ASSERT_NE(buffer, nullptr);
  EXPECT_EQ(buffer->view(), content);
  for (size_t i = 0; i < DocumentBuffer::kPadding; ++i) ASSERT_EQ(buffer->data()[content.size() + i], 0);

  Write("empty.json", "");
  status = ReadFileToBuffer(Path("empty.json"), &buffer);
  ASSERT_TRUE(status.ok()) << status.message;
  EXPECT_EQ(buffer->size(), 0u);
  EXPECT_EQ(buffer->data()[0], 0);
}

TEST_F(FileUtilTest, ReadFailuresComeBackAsValuesAndLeaveTheOutputAlone) {
  ASSERT_EQ(::mkdir(Path("folder").c_str(), 0700), 0);
  ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0600), 0);  // must not block waiting for a writer
  struct Case {
    std::string path;
    int error;
  };
  const Case cases[] = {
      {Path("missing.json"), ENOENT},
      {Path("folder"), EISDIR},
      {Path("fifo"), EINVAL},
      {"/dev/zero", EINVAL},  // would otherwise read forever
      {"", ENOENT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    std::string text = "untouched";
    FileStatus status = ReadFileToString(c.path, &text);
    EXPECT_EQ(status.error, c.error) << status.message;
    EXPECT_FALSE(status.message.empty());
    EXPECT_EQ(text, "untouched");

    std::unique_ptr<DocumentBuffer> buffer;
    status = ReadFileToBuffer(c.path, &buffer);
    EXPECT_EQ(status.error, c.error);
    EXPECT_EQ(buffer, nullptr);
  }
  std::string text;
  FileStatus status = ReadFileToString(Path("missing.json"), &text);
  EXPECT_NE(status.message.find(Path("missing.json")), std::string::npos) << status.message;
  EXPECT_NE(status.message.find("No such file"), std::string::npos) << status.message;
}

// A helper process that rewrites a file when told: in place at the same size (as an editor that
// truncates and writes again would, in 64 KiB writes), or by renaming a new file of the same size
// over it. The reader tells it to from its progress callback, so the rewrite lands in the middle
// of the read, whatever the machine's load.
class Rewriter {
 public:
  enum Command : char { kInPlace = 'i', kRename = 'r' };

  Rewriter(const std::string& path, char fill, size_t size)
      : path_(path), spare_(path + ".new"), chunk_(64 << 10, fill), size_(size) {
    if (::pipe(to_child_) != 0 || ::pipe(to_parent_) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) Serve();
    ::close(to_child_[0]);
    ::close(to_parent_[1]);
  }
  ~Rewriter() {
    ::close(to_child_[1]);  // the helper ends at the end of its pipe
    ::close(to_parent_[0]);
    if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
  }
  bool Rewrite(Command command) {
    char ack = 0;
    return ::write(to_child_[1], &command, 1) == 1 && ::read(to_parent_[0], &ack, 1) == 1 &&
           ack == 'k';
  }

 private:
  // Only system calls from here on: the child of a threaded process.
  [[noreturn]] void Serve() {
    ::close(to_child_[1]);
    ::close(to_parent_[0]);
    char command;
    while (::read(to_child_[0], &command, 1) == 1) {
      const bool rename = command == kRename;
      const char* target = rename ? spare_.c_str() : path_.c_str();
      int fd = ::open(target, O_WRONLY | O_CREAT, 0644);
      bool ok = fd >= 0;
      for (size_t at = 0; ok && at < size_; at += chunk_.size()) {
        ok = ::pwrite(fd, chunk_.data(), chunk_.size(), static_cast<off_t>(at)) ==
             static_cast<ssize_t>(chunk_.size());
      }
      if (fd >= 0) ::close(fd);
      if (ok && rename) ok = ::rename(spare_.c_str(), path_.c_str()) == 0;
      const char ack = ok ? 'k' : 'x';
      if (::write(to_parent_[1], &ack, 1) != 1) break;
    }
    ::_exit(0);
  }

  const std::string path_;
  const std::string spare_;
  const std::string chunk_;
  const size_t size_;
  int to_child_[2] = {-1, -1};
  int to_parent_[2] = {-1, -1};
  pid_t pid_ = -1;
};

// Another process rewrites the file at the same size while it is read: the read sees the change
// (size, times, inode) and reads again, so the bytes are one whole version, never a mixture; a
// file that changes during every read fails.
TEST_F(FileUtilTest, ARewriteAtTheSameSizeDuringAReadIsNeverAMixture) {
  constexpr size_t kSize = 8 << 20;
  const std::string path = Path("doc.json");
  struct Case {
    Rewriter::Command command;
    int rewrites;  // during how many reads
    bool ok;
  };
  for (const Case& c : {Case{Rewriter::kInPlace, 1, true}, Case{Rewriter::kRename, 1, true},
                        Case{Rewriter::kInPlace, 2, false}}) {
    SCOPED_TRACE(static_cast<char>(c.command));
    Write("doc.json", std::string(kSize, 'a'));
    Rewriter rewriter(path, 'b', kSize);
    int rewrites = 0;
    ReadOptions options;
    options.chunk_size = 1 << 20;
    options.readers = 1;
    options.progress = [&](uint64_t read, uint64_t) {
      // Half-way through: the first half is old, the rest would be new.
      if (read == kSize / 2 && rewrites < c.rewrites) {
        ++rewrites;
        EXPECT_TRUE(rewriter.Rewrite(c.command));
      }
      return true;
    };
    std::unique_ptr<DocumentBuffer> buffer;
    FileStatus status = ReadFileToBuffer(path, &buffer, options);
    EXPECT_EQ(rewrites, c.rewrites);
    if (c.ok) {
      ASSERT_TRUE(status.ok()) << status.message;
      EXPECT_EQ(buffer->view(), std::string(kSize, 'b'));
    } else {
      EXPECT_EQ(status.error, EIO);
      EXPECT_NE(status.message.find("changed while it was read"), std::string::npos);
      EXPECT_EQ(buffer, nullptr);
    }
  }
}

// Bytes that change under the read while the file's size, times and inode stay as they were (one
// long write begun before the file was opened, still copying): a file written that recently is
// compared with the disk once it is read, and read once more when it differs, so the bytes are
// never a mixture; when it differs again the read fails. Half-way through one reader's read, or
// once several readers have handed over the whole file.
TEST_F(FileUtilTest, ABusyWriteThatMovesNoTimeIsNeverAMixtureOfARecentFile) {
  constexpr size_t kSize = 1 << 20;
  struct Case {
    unsigned readers;
    int changes;  // during how many reads
    bool ok;
  };
  for (const Case& c : {Case{1, 1, true}, Case{4, 1, true}, Case{1, 2, false}, Case{4, 2, false}}) {
    SCOPED_TRACE(testing::Message() << c.readers << " readers, " << c.changes << " changes");
    Write("doc.json", std::string(kSize, 'a'));
    test_util::SilentRewriter writer(Path("doc.json"));
    ASSERT_TRUE(writer.ok());
    int changes = 0;
    char fill = 'a';
    auto change = [&] {
      ++changes;
      writer.Rewrite(std::string(kSize, ++fill));
    };
    ReadOptions options;
    options.chunk_size = 64 << 10;
    options.readers = c.readers;
    if (c.readers == 1) {
      options.progress = [&](uint64_t read, uint64_t size) {
        if (read == size / 2 && changes < c.changes) change();
        return true;
      };
    } else {
      options.in_order = [&](const char*, uint64_t ready, uint64_t size) {
        if (ready == size && changes < c.changes) change();
      };
    }
    std::unique_ptr<DocumentBuffer> buffer;
    FileStatus status = ReadFileToBuffer(Path("doc.json"), &buffer, options);
    EXPECT_EQ(changes, c.changes);
    if (c.ok) {
      ASSERT_TRUE(status.ok()) << status.message;
      EXPECT_TRUE(buffer->view() == std::string(kSize, fill));
    } else {
      EXPECT_EQ(status.error, EIO);
      EXPECT_NE(status.message.find("changed while it was read"), std::string::npos);
      EXPECT_EQ(buffer, nullptr);
    }
  }
}

TEST_F(FileUtilTest, ReadFileIntoNeverWritesPastTheRoomGiven) {
  Write("data.json", "0123456789");
  std::string room(16, '#');
  size_t length = 99;
  FileStatus status = ReadFileInto(Path("data.json"), room.data(), 9, &length);
  EXPECT_EQ(status.error, EFBIG);
  EXPECT_EQ(length, 0u);
  EXPECT_EQ(room, std::string(16, '#'));

  status = ReadFileInto(Path("data.json"), room.data() + 2, 10, &length);
  ASSERT_TRUE(status.ok()) << status.message;
  EXPECT_EQ(length, 10u);
  EXPECT_EQ(room, "##0123456789####");
}

TEST_F(FileUtilTest, ProgressReportsEveryChunkAndCanCancel) {
  Write("data.json", std::string(25, 'a'));
  std::vector<std::pair<uint64_t, uint64_t>> calls;
  ReadOptions options;
  options.chunk_size = 10;
  options.progress = [&](uint64_t read, uint64_t size) {
    calls.emplace_back(read, size);
    return true;
  };
  std::unique_ptr<DocumentBuffer> buffer;
  ASSERT_TRUE(ReadFileToBuffer(Path("data.json"), &buffer, options).ok());
  const std::vector<std::pair<uint64_t, uint64_t>> expected = {{0, 25}, {10, 25}, {20, 25}, {25, 25}};
  EXPECT_EQ(calls, expected);

  // Stopping before a chunk cancels; a "stop" after the last chunk has nothing left to stop.
  struct Case {
    size_t stop_at_call;
    int error;
  };
  for (Case c : {Case{0, ECANCELED}, Case{2, ECANCELED}, Case{3, 0}}) {
    SCOPED_TRACE(c.stop_at_call);
    size_t call = 0;
    options.progress = [&](uint64_t, uint64_t) { return call++ != c.stop_at_call; };
    buffer.reset();
    FileStatus status = ReadFileToBuffer(Path("data.json"), &buffer, options);
    EXPECT_EQ(status.error, c.error) << status.message;
    EXPECT_EQ(buffer != nullptr, c.error == 0);
  }
}

TEST_F(FileUtilTest, AFileThatChangesSizeWhileReadIsAnError) {
  struct Case {
    const char* name;
    void (*change)(const std::string& path);
  };
  const Case cases[] = {
      {"grows", [](const std::string& path) {
         FILE* file = std::fopen(path.c_str(), "ab");
         std::fputs("more", file);
         std::fclose(file);
       }},
      {"shrinks", [](const std::string& path) { ASSERT_EQ(::truncate(path.c_str(), 12), 0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Write("data.json", std::string(30, 'z'));
    ReadOptions options;
    options.chunk_size = 10;
    options.progress = [&](uint64_t read, uint64_t) {
      if (read == 10) c.change(Path("data.json"));
      return true;
    };
    std::unique_ptr<DocumentBuffer> buffer;
    FileStatus status = ReadFileToBuffer(Path("data.json"), &buffer, options);
    // The file changes during both reads; the second one's truncation may keep the size, which
    // its times still tell.
    EXPECT_EQ(status.error, EIO) << status.message;
    EXPECT_TRUE(status.message.find(c.name[0] == 'g' ? "grew" : "shrank") != std::string::npos ||
                status.message.find("changed while it was read") != std::string::npos)
        << status.message;
    EXPECT_EQ(buffer, nullptr);
  }
}

// A log its writer appends to while it is read is taken as it stood when it was opened: its first
// bytes, compared with the disk once more, and the read says the file grew. One reader half-way
// through, several before they start or once everything is read (before the check that it did
// not grow). A rewrite that makes the file longer is not growth: the read starts again and gives
// the new text whole, and when the file is rewritten during that read too the read fails.
TEST_F(FileUtilTest, AFileThatOnlyGrewIsTakenAsItWasOpened) {
  std::string lines;
  for (int i = 0; lines.size() < (1 << 20); ++i) lines += "{\"n\":" + std::to_string(i) + "}\n";
  const std::string longer = std::string(lines.size() + 100, 'b');
  struct Case {
    const char* what;
    unsigned readers;
    bool in_order;
    int rewrites;  // during how many reads a rewrite lands; appends otherwise
    bool ok;
  };
  const Case cases[] = {
      {"appended, one reader", 1, false, 0, true},
      {"appended, four readers", 4, false, 0, true},
      {"appended once all is read", 4, true, 0, true},
      {"rewritten longer", 1, false, 1, true},
      {"rewritten longer twice", 4, true, 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Write("log.jsonl", lines);
    int changes = 0;
    auto change = [&] {
      ++changes;
      if (c.rewrites == 0) {
        FILE* file = std::fopen(Path("log.jsonl").c_str(), "ab");
        std::fputs("{\"n\":\"more", file);  // half a line, as a block writer leaves it
        std::fclose(file);
      } else {
        Write("log.jsonl", longer);
      }
    };
    const int wanted = c.rewrites == 0 ? 1 : c.rewrites;
    ReadOptions options;
    options.chunk_size = 64 << 10;
    options.readers = c.readers;
    options.take_grown_file = true;
    if (c.in_order) {
      options.in_order = [&](const char*, uint64_t ready, uint64_t size) {
        if (ready == size && changes < wanted) change();
      };
    } else {
      // Several readers may read everything between two reports: they are changed at the first,
      // after the open and before any chunk.
      options.progress = [&](uint64_t read, uint64_t size) {
        const bool now = c.readers == 1 ? read >= size / 2 && read < size : read == 0;
        if (now && changes < wanted) change();
        return true;
      };
    }
    std::unique_ptr<DocumentBuffer> buffer;
    ReadFacts facts;
    FileStatus status = ReadFileToBuffer(Path("log.jsonl"), &buffer, options, &facts);
    EXPECT_EQ(changes, wanted);
    if (!c.ok) {
      EXPECT_EQ(status.error, EIO) << status.message;
      EXPECT_NE(status.message.find("changed while it was read"), std::string::npos);
      EXPECT_EQ(buffer, nullptr);
      continue;
    }
    ASSERT_TRUE(status.ok()) << status.message;
    EXPECT_TRUE(buffer->view() == (c.rewrites == 0 ? lines : longer));
    EXPECT_EQ(buffer->data()[buffer->size()], 0);
    EXPECT_EQ(facts.grew, c.rewrites == 0);
    EXPECT_TRUE(facts.WriterAtWork());
  }
}

// Whether the writer may be at work: a file modified just before it is opened, not one modified
// an hour ago; one that grew while it was read, whenever it was modified before.
TEST_F(FileUtilTest, TheReadSaysWhetherTheWriterMayBeAtWork) {
  Write("log.jsonl", std::string(100, 'x'));
  std::unique_ptr<DocumentBuffer> buffer;
  ReadFacts facts;
  ASSERT_TRUE(ReadFileToBuffer(Path("log.jsonl"), &buffer, {}, &facts).ok());
  EXPECT_TRUE(facts.written_recently);
  EXPECT_FALSE(facts.grew);

  struct timespec hour_ago[2];
  ::clock_gettime(CLOCK_REALTIME, &hour_ago[0]);
  hour_ago[0].tv_sec -= 3600;
  hour_ago[1] = hour_ago[0];
  ASSERT_EQ(::utimensat(AT_FDCWD, Path("log.jsonl").c_str(), hour_ago, 0), 0);
  facts = ReadFacts{true, true};
  ASSERT_TRUE(ReadFileToBuffer(Path("log.jsonl"), &buffer, {}, &facts).ok());
  EXPECT_FALSE(facts.WriterAtWork());

  ReadOptions options;
  options.chunk_size = 10;
  options.take_grown_file = true;
  options.progress = [&](uint64_t read, uint64_t) {
    if (read == 50) {
      FILE* file = std::fopen(Path("log.jsonl").c_str(), "ab");
      std::fputs("more", file);
      std::fclose(file);
    }
    return true;
  };
  ASSERT_TRUE(ReadFileToBuffer(Path("log.jsonl"), &buffer, options, &facts).ok());
  EXPECT_TRUE(buffer->view() == std::string(100, 'x'));
  EXPECT_TRUE(facts.grew);
  EXPECT_FALSE(facts.written_recently);
}

// Several readers take turns on the chunks: the bytes land in place, progress only grows and
// ends at the size, and cancelling or a size change mid-read fails the whole read. Handed over in
// order, the front grows to the whole file, always in place and followed by zero guard bytes.
TEST_F(FileUtilTest, SeveralReadersReadTheSameBytesAndFailTheSameWay) {
  std::string content((1 << 20) + 100, '\0');
  uint32_t state = 12345;
  for (char& c : content) c = static_cast<char>((state = state * 1103515245u + 12345u) >> 24);
  for (auto [readers, in_order] : {std::pair{2u, false}, {4u, false}, {7u, false}, {1u, true},
                                   {2u, true}, {4u, true}, {7u, true}}) {
    SCOPED_TRACE(testing::Message() << readers << (in_order ? " in order" : ""));
    Write("data.json", content);
    ReadOptions options;
    options.chunk_size = 4096;
    options.readers = readers;
    std::vector<uint64_t> fronts;
    if (in_order) {
      options.in_order = [&](const char* dest, uint64_t ready, uint64_t size) {
        EXPECT_EQ(size, content.size());
        EXPECT_TRUE(fronts.empty() || ready > fronts.back());
        fronts.push_back(ready);
        EXPECT_TRUE(std::string_view(dest, ready) == std::string_view(content).substr(0, ready));
        for (uint64_t at = ready; at < std::min<uint64_t>(ready + kReadGuard, size); ++at) {
          ASSERT_EQ(dest[at], 0) << at;
        }
      };
    }
    std::vector<uint64_t> reported;
    options.progress = [&](uint64_t read, uint64_t size) {
      EXPECT_EQ(size, content.size());
      reported.push_back(read);
      return true;
    };
    std::unique_ptr<DocumentBuffer> buffer;
    ASSERT_TRUE(ReadFileToBuffer(Path("data.json"), &buffer, options).ok());
    EXPECT_TRUE(buffer->view() == content);
    ASSERT_GE(reported.size(), 2u);
    EXPECT_EQ(reported.front(), 0u);
    EXPECT_EQ(reported.back(), content.size());
    EXPECT_TRUE(std::is_sorted(reported.begin(), reported.end()));
    if (in_order) {
      ASSERT_FALSE(fronts.empty());
      EXPECT_EQ(fronts.back(), content.size());
      if (readers == 1) {
        EXPECT_EQ(fronts.size(), 1u);
      }
      // Chunk by chunk, and the rest at once when it has all arrived.
      for (size_t i = 0; i + 1 < fronts.size(); ++i) EXPECT_EQ(fronts[i] % 4096, 0u) << i;
    }

    // A stop with bytes still unread cancels; the other readers may have read them all by then,
    // and then there is nothing left to stop.
    size_t calls = 0;
    uint64_t read_at_stop = 0;
    options.progress = [&](uint64_t read, uint64_t) {
      if (++calls < 2) return true;
      read_at_stop = read;
      return false;
    };
    buffer.reset();
    fronts.clear();
    FileStatus status = ReadFileToBuffer(Path("data.json"), &buffer, options);
    ASSERT_EQ(calls, 2u);
    EXPECT_EQ(status.error, read_at_stop < content.size() ? ECANCELED : 0) << read_at_stop;
    EXPECT_EQ(buffer == nullptr, read_at_stop < content.size());

    // The file changes during every read, so the read starts again once (a front smaller than
    // the one before) on a file of another size, and then fails.
    if (in_order) {
      options.in_order = [&](const char* dest, uint64_t ready, uint64_t size) {
        EXPECT_LE(ready, size);
        for (uint64_t at = ready; at < std::min<uint64_t>(ready + kReadGuard, size); ++at) {
          ASSERT_EQ(dest[at], 0) << at;
        }
      };
    }
    for (bool grow : {false, true}) {
      Write("data.json", content);
      // Changed before the readers start: later chunks may all be read before a change made
      // mid-read, which then leaves a whole, earlier copy of the file.
      options.progress = [&](uint64_t read, uint64_t) {
        if (read == 0) {
          if (grow) {
            FILE* file = std::fopen(Path("data.json").c_str(), "ab");
            std::fputs("more", file);
            std::fclose(file);
          } else {
            EXPECT_EQ(::truncate(Path("data.json").c_str(), 100000), 0);
          }
        }
        return true;
      };
      buffer.reset();
      fronts.clear();
      status = ReadFileToBuffer(Path("data.json"), &buffer, options);
      EXPECT_EQ(status.error, EIO) << status.message;
      EXPECT_TRUE(status.message.find(grow ? "grew" : "shrank") != std::string::npos ||
                  status.message.find("changed while it was read") != std::string::npos)
          << status.message;
      EXPECT_EQ(buffer, nullptr);
    }
  }
}

// The guard bytes after each front handed over are zero whatever the destination held before.
TEST_F(FileUtilTest, InOrderFrontIsFollowedByZeroGuardBytesOverOldContent) {
  // Large enough in small chunks that one reader is still at work when the first chunk is
  // handed over, even on two busy cores.
  std::string content((16 << 20) + 100, '\0');
  for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>('a' + i % 23);
  Write("data.json", content);
  ReadOptions options;
  options.chunk_size = 4096;
  options.readers = 2;
  size_t calls = 0;
  uint64_t checked = 0;
  options.in_order = [&](const char* front, uint64_t ready, uint64_t size) {
    ++calls;
    EXPECT_TRUE(std::string_view(front + checked, ready - checked) ==
                std::string_view(content).substr(checked, ready - checked));
    checked = ready;
    for (uint64_t at = ready; at < std::min<uint64_t>(ready + kReadGuard, size); ++at) {
      ASSERT_EQ(front[at], 0) << at;
    }
  };
  // A reader that finishes before the front's first chunk leaves one call with the whole file,
  // and no guard bytes to look at: read again until fronts came in steps.
  for (int attempt = 0; attempt < 20 && calls < 2; ++attempt) {
    calls = 0;
    checked = 0;
    std::string dest(content.size() + kReadGuard, '\x7f');
    size_t length = 0;
    ASSERT_TRUE(ReadFileInto(Path("data.json"), dest.data(), dest.size(), &length, options).ok());
    EXPECT_EQ(length, content.size());
    EXPECT_TRUE(std::string_view(dest.data(), length) == content);
  }
  EXPECT_GT(calls, 1u);
}

// A front that falls behind the readers is not walked chunk by chunk: once they have read it
// all, the rest comes at once.
TEST_F(FileUtilTest, InOrderFrontTakesTheRestAtOnceWhenTheReadersAreDone) {
  const std::string content((1 << 20) + 100, 'x');
  Write("data.json", content);
  ReadOptions options;
  options.chunk_size = 4096;
  options.readers = 3;
  std::vector<uint64_t> fronts;
  options.in_order = [&](const char* front, uint64_t ready, uint64_t size) {
    fronts.push_back(ready);
    EXPECT_TRUE(std::string_view(front, ready) == std::string_view(content).substr(0, ready));
    for (uint64_t at = ready; at < std::min<uint64_t>(ready + kReadGuard, size); ++at) {
      ASSERT_EQ(front[at], 0) << at;
    }
    // Time for the readers to read the remaining megabyte many times over.
    if (fronts.size() == 1) std::this_thread::sleep_for(std::chrono::milliseconds(500));
  };
  std::unique_ptr<DocumentBuffer> buffer;
  ASSERT_TRUE(ReadFileToBuffer(Path("data.json"), &buffer, options).ok());
  EXPECT_TRUE(buffer->view() == content);
  // The readers may have been done before the first chunk was even handed over.
  ASSERT_LE(fronts.size(), 2u);
  EXPECT_EQ(fronts.back(), content.size());
}

// An exception from the progress callback reaches the caller however many readers run (with
// extra reader threads still running, it used to end the process instead).
TEST_F(FileUtilTest, ExceptionFromProgressReachesTheCallerWithSeveralReaders) {
  Write("data.json", std::string(1 << 20, 'a'));
  for (bool in_order : {false, true}) {
    for (unsigned readers : {1u, 4u}) {
      for (size_t throw_at : {0u, 1u}) {  // the first call, and one the calling thread always makes
        SCOPED_TRACE(testing::Message() << readers << " readers, throw at call " << throw_at
                                        << (in_order ? ", in order" : ""));
        ReadOptions options;
        options.chunk_size = 4096;
        options.readers = readers;
        if (in_order) options.in_order = [](const char*, uint64_t, uint64_t) {};
        size_t calls = 0;
        options.progress = [&](uint64_t, uint64_t) {
          if (calls++ == throw_at) throw std::runtime_error("progress failed");
          return true;
        };
        std::unique_ptr<DocumentBuffer> buffer;
        EXPECT_THROW(ReadFileToBuffer(Path("data.json"), &buffer, options), std::runtime_error);
        EXPECT_EQ(buffer, nullptr);
      }
    }
  }
  // The hand-over of the front may throw too (the listing that runs on it).
  ReadOptions options;
  options.chunk_size = 4096;
  options.readers = 4;
  options.in_order = [](const char*, uint64_t, uint64_t) { throw std::runtime_error("listing"); };
  std::unique_ptr<DocumentBuffer> buffer;
  EXPECT_THROW(ReadFileToBuffer(Path("data.json"), &buffer, options), std::runtime_error);
}

TEST_F(FileUtilTest, AtomicWriteReplacesContentWithExactModeAndLeavesNoTemporaryFile) {
  struct Case {
    mode_t umask_value;
    mode_t mode;
  };
  for (Case c : {Case{022, 0600}, Case{077, 0644}, Case{0, 0600}}) {
    SCOPED_TRACE(c.mode);
    mode_t old_umask = ::umask(c.umask_value);
    Write("Log.json", "old content that is longer than the new one");
    ASSERT_EQ(::chmod(Path("Log.json").c_str(), 0666), 0);
    FileStatus status = WriteFileAtomically(Path("Log.json"), "[{\"Task\":\"Load\"}]", c.mode);
    ::umask(old_umask);
    ASSERT_TRUE(status.ok()) << status.message;
    std::string text;
    ASSERT_TRUE(ReadFileToString(Path("Log.json"), &text).ok());
    EXPECT_EQ(text, "[{\"Task\":\"Load\"}]");
    EXPECT_EQ(ModeOf(Path("Log.json")), c.mode);
    EXPECT_EQ(Entries(dir_), std::vector<std::string>{"Log.json"});
  }
  // Empty content and a relative-free new file both work.
  ASSERT_TRUE(WriteFileAtomically(Path("new.json"), "").ok());
  EXPECT_EQ(FileSize(Path("new.json")), 0u);
}

TEST_F(FileUtilTest, AtomicWriteReplacesASymbolicLinkInsteadOfWritingThroughIt) {
  Write("target.json", "target");
  ASSERT_EQ(::symlink(Path("target.json").c_str(), Path("Config.json").c_str()), 0);
  ASSERT_TRUE(WriteFileAtomically(Path("Config.json"), "config").ok());
  std::string text;
  ASSERT_TRUE(ReadFileToString(Path("target.json"), &text).ok());
  EXPECT_EQ(text, "target");
  struct stat info;
  ASSERT_EQ(::lstat(Path("Config.json").c_str(), &info), 0);
  EXPECT_TRUE(S_ISREG(info.st_mode));
}

TEST_F(FileUtilTest, AtomicWriteThroughALinkReplacesItsTargetAndKeepsTheLink) {
  Write("target.json", "target");
  ASSERT_EQ(::symlink("target.json", Path("hop").c_str()), 0);
  ASSERT_EQ(::symlink(Path("hop").c_str(), Path("Config.json").c_str()), 0);
  ASSERT_TRUE(WriteFileAtomically(Path("Config.json"), "config", 0600, LinkPolicy::kWriteThrough).ok());
  std::string text;
  ASSERT_TRUE(ReadFileToString(Path("target.json"), &text).ok());
  EXPECT_EQ(text, "config");
  struct stat info;
  ASSERT_EQ(::lstat(Path("Config.json").c_str(), &info), 0);
  EXPECT_TRUE(S_ISLNK(info.st_mode));
  std::vector<std::string> entries = Entries(dir_);
  std::sort(entries.begin(), entries.end());
  EXPECT_EQ(entries, (std::vector<std::string>{"Config.json", "hop", "target.json"}));
  // A link loop is refused, not followed for ever.
  ASSERT_EQ(::symlink(Path("loop").c_str(), Path("loop").c_str()), 0);
  EXPECT_EQ(WriteFileAtomically(Path("loop"), "x", 0600, LinkPolicy::kWriteThrough).error, ELOOP);
}

TEST_F(FileUtilTest, AtomicWriteFailuresAreReportedAndChangeNothing) {
  Write("plain", "x");
  struct Case {
    std::string path;
    int error;
  };
  const Case cases[] = {
      {Path("missing/Log.json"), ENOENT},
      {Path("plain/Log.json"), ENOTDIR},
      {Path("folder/"), EISDIR},
      // Not writable even for root.
      {"/proc/viewer-file-util-test/Log.json", ENOENT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    FileStatus status = WriteFileAtomically(c.path, "data");
    EXPECT_EQ(status.error, c.error) << status.message;
    EXPECT_FALSE(status.message.empty());
  }
  EXPECT_EQ(Entries(dir_), std::vector<std::string>{"plain"});

  // Permissions do not hold root back, so this case only runs for ordinary users.
  if (::geteuid() != 0) {
    ASSERT_EQ(::mkdir(Path("locked").c_str(), 0500), 0);
    FileStatus status = WriteFileAtomically(Path("locked/Log.json"), "data");
    EXPECT_EQ(status.error, EACCES) << status.message;
  }
}

TEST_F(FileUtilTest, AtomicWriteReportsAFailedWriteAndKeepsTheOldFile) {
  // A file-size limit makes write() fail the way a full disk does.
  Write("Log.json", "old");
  std::string big(256 * 1024, 'b');
  struct rlimit old_limit;
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old_limit), 0);
  struct rlimit small = old_limit;
  small.rlim_cur = 4096;
  auto old_handler = ::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  FileStatus status = WriteFileAtomically(Path("Log.json"), big);
  ::setrlimit(RLIMIT_FSIZE, &old_limit);
  ::signal(SIGXFSZ, old_handler);

  EXPECT_EQ(status.error, EFBIG) << status.message;
  EXPECT_NE(status.message.find("cannot write"), std::string::npos) << status.message;
  std::string text;
  ASSERT_TRUE(ReadFileToString(Path("Log.json"), &text).ok());
  EXPECT_EQ(text, "old");
  EXPECT_EQ(Entries(dir_), std::vector<std::string>{"Log.json"});
}

TEST_F(FileUtilTest, DeleteFileRemovesFilesOnly) {
  Write("a.json", "1");
  ASSERT_EQ(::mkdir(Path("folder").c_str(), 0700), 0);
  EXPECT_TRUE(DeleteFile(Path("a.json")).ok());
  EXPECT_FALSE(PathExists(Path("a.json")));
  EXPECT_EQ(DeleteFile(Path("a.json")).error, ENOENT);
  EXPECT_FALSE(DeleteFile(Path("folder")).ok());
  EXPECT_TRUE(IsDirectory(Path("folder")));
}

TEST_F(FileUtilTest, CreateDirectoriesMakesEveryMissingLevelPrivate) {
  mode_t old_umask = ::umask(022);
  FileStatus status = CreateDirectories(Path("Vantrel/Viewer/sub"));
  ::umask(old_umask);
  ASSERT_TRUE(status.ok()) << status.message;
  for (const char* level : {"Vantrel", "Vantrel/Viewer", "Vantrel/Viewer/sub"}) {
    SCOPED_TRACE(level);
    EXPECT_TRUE(IsDirectory(Path(level)));
    EXPECT_EQ(ModeOf(Path(level)), 0700u);
  }
  // Existing folders, doubled and trailing separators are fine.
  EXPECT_TRUE(CreateDirectories(Path("Vantrel//Viewer/")).ok());
  EXPECT_TRUE(CreateDirectories(dir_).ok());

  Write("file", "x");
  EXPECT_EQ(CreateDirectories(Path("file")).error, ENOTDIR);
  EXPECT_EQ(CreateDirectories(Path("file/below")).error, ENOTDIR);
  EXPECT_EQ(CreateDirectories("").error, ENOENT);
}

TEST_F(FileUtilTest, CreatePrivateDirectoryClosesAnOpenFolderAndRefusesALink) {
  ASSERT_TRUE(CreatePrivateDirectory(Path("new/private/")).ok());
  EXPECT_EQ(ModeOf(Path("new/private")), 0700u);
  // A folder left readable by others (made by hand, or by an older version) is closed.
  ASSERT_EQ(::mkdir(Path("open").c_str(), 0700), 0);
  ASSERT_EQ(::chmod(Path("open").c_str(), 0755), 0);
  EXPECT_TRUE(CreatePrivateDirectory(Path("open/")).ok());
  EXPECT_EQ(ModeOf(Path("open")), 0700u);
  // A link is refused, with or without a trailing separator, and its target left alone.
  ASSERT_EQ(::symlink(Path("open").c_str(), Path("link").c_str()), 0);
  ASSERT_EQ(::chmod(Path("open").c_str(), 0755), 0);
  EXPECT_EQ(CreatePrivateDirectory(Path("link")).error, ENOTDIR);
  EXPECT_EQ(CreatePrivateDirectory(Path("link/")).error, ENOTDIR);
  EXPECT_EQ(ModeOf(Path("open")), 0755u);
  Write("file", "x");
  EXPECT_EQ(CreatePrivateDirectory(Path("file")).error, ENOTDIR);
}

TEST_F(FileUtilTest, RemoveRecursivelyDoesNotFollowLinksOutOfTheTree) {
  std::string outside;
  ASSERT_TRUE(MakeTempDirectory("file_util_outside.", &outside).ok());
  std::string keep = outside + "/keep.json";
  ASSERT_TRUE(WriteFileAtomically(keep, "keep").ok());

  ASSERT_TRUE(CreateDirectories(Path("tree/a/b")).ok());
  Write("tree/a/b/c.json", "c");
  ASSERT_EQ(::symlink(outside.c_str(), Path("tree/a/link").c_str()), 0);
  FileStatus status = RemoveRecursively(Path("tree"));
  ASSERT_TRUE(status.ok()) << status.message;
  EXPECT_FALSE(PathExists(Path("tree")));
  EXPECT_TRUE(PathExists(keep));
  EXPECT_TRUE(RemoveRecursively(Path("tree")).ok());  // already gone

  Write("single.json", "s");
  EXPECT_TRUE(RemoveRecursively(Path("single.json")).ok());
  EXPECT_FALSE(PathExists(Path("single.json")));
  EXPECT_TRUE(RemoveRecursively(outside).ok());
}

TEST(TempDirectoryTest, FollowsTmpdirWhenItIsAbsolute) {
  const char* saved = std::getenv("TMPDIR");
  std::string saved_value = saved ? saved : "";
  struct Case {
    const char* value;  // nullptr: unset
    const char* expected;
  };
  const Case cases[] = {
      {nullptr, "/tmp"}, {"/var/tmp", "/var/tmp"}, {"/var/tmp///", "/var/tmp"},
      {"relative", "/tmp"}, {"", "/tmp"}, {"/", "/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value ? c.value : "(unset)");
    if (c.value) {
      ::setenv("TMPDIR", c.value, 1);
    } else {
      ::unsetenv("TMPDIR");
    }
    EXPECT_EQ(TempDirectory(), c.expected);
  }
  if (saved) {
    ::setenv("TMPDIR", saved_value.c_str(), 1);
  } else {
    ::unsetenv("TMPDIR");
  }
}

TEST(TempDirectoryTest, MakeTempDirectoryCreatesDistinctPrivateFolders) {
  std::string first, second;
  ASSERT_TRUE(MakeTempDirectory("viewer_test.", &first).ok());
  ASSERT_TRUE(MakeTempDirectory("viewer_test.", &second).ok());
  EXPECT_NE(first, second);
  EXPECT_EQ(first.rfind(TempDirectory() + "/viewer_test.", 0), 0u) << first;
  struct stat info;
  ASSERT_EQ(::stat(first.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  EXPECT_TRUE(RemoveRecursively(first).ok());
  EXPECT_TRUE(RemoveRecursively(second).ok());

  std::string untouched = "untouched";
  EXPECT_FALSE(MakeTempDirectory("no/such/folder.", &untouched).ok());
  EXPECT_EQ(untouched, "untouched");
}

}  // namespace
}  // namespace base
