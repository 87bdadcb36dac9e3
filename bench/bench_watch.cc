// viewer-bench watch [FOLDER]: what watching a folder tree costs. The set-up that a watcher's
// Start runs on the calling thread (one inotify watch per folder of the tree) against a plain walk
// of the same tree, then how fast a running watcher reports a burst of new files. Without FOLDER
// a tree of 2,000 folders is made in the temporary folder.
#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "bench_common.h"
#include "watch/directory_watcher_builder.h"
#include "watch/inotify_watches.h"

namespace {

int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) { return remove(path); }

std::string MakeTempFolder() {
  std::string pattern = std::string(g_get_tmp_dir()) + "/watch_bench_XXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  return mkdtemp(buffer.data()) ? buffer.data() : "";
}

std::string Child(const std::string& dir, const char* prefix, size_t i) {
  std::string path = dir;
  path += prefix;
  path += std::to_string(i);
  return path;
}

void Touch(const std::string& path) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT, 0600);
  if (fd >= 0) close(fd);
}

// 40 folders of 50 subfolders, one file in each.
void MakeTree(const std::string& root) {
  for (size_t i = 0; i < 40; ++i) {
    std::string top = Child(root, "/d", i);
    mkdir(top.c_str(), 0700);
    for (size_t j = 0; j < 50; ++j) {
      std::string sub = Child(top, "/s", j);
      mkdir(sub.c_str(), 0700);
      Touch(sub + "/f.json");
    }
  }
}

// The baseline: list every folder of the tree, as the watcher's scan does.
size_t WalkTree(const std::string& root) {
  size_t folders = 0;
  std::vector<std::string> pending{root};
  while (!pending.empty()) {
    std::string dir = std::move(pending.back());
    pending.pop_back();
    ++folders;
    DIR* listing = opendir(dir.c_str());
    if (!listing) continue;
    while (const dirent* entry = readdir(listing)) {
      if (entry->d_name[0] == '.') continue;
      if (entry->d_type == DT_DIR) pending.push_back(dir + "/" + entry->d_name);
    }
    closedir(listing);
  }
  return folders;
}

struct Counter {
  std::mutex mutex;
  std::condition_variable changed;
  size_t count = 0;
};

}  // namespace

BENCH_COMMAND(watch, "watch [FOLDER]") {
  if (args.size() > 1) return 2;
  const bool own_tree = args.empty();
  const std::string root = own_tree ? MakeTempFolder() : args[0];
  if (root.empty()) return 1;
  if (own_tree) MakeTree(root);

  bench::Stopwatch walk_clock;
  size_t folders = WalkTree(root);
  double walk_seconds = walk_clock.Seconds();

  bench::Stopwatch setup_clock;
  watch::InotifyWatches watches;
  watch::WatchStatus status = watches.Open();
  if (status.ok()) status = watches.AddRoot({root, true});
  double setup_seconds = setup_clock.Seconds();
  if (!status.ok()) std::fprintf(stderr, "%s\n", status.Message().c_str());

  // A burst of new files in one watched folder, reported on the worker thread, against making
  // as many files in a folder nobody watches.
  constexpr size_t kFiles = 20000;
  const std::string unwatched = MakeTempFolder();
  bench::Stopwatch create_clock;
  for (size_t i = 0; i < kFiles; ++i) Touch(Child(unwatched, "/f", i));
  double create_seconds = create_clock.Seconds();
  nftw(unwatched.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);

  const std::string burst = MakeTempFolder();
  auto counter = std::make_shared<Counter>();
  auto watcher = watch::TDirectoryWatcherBuilder::New()
                     .WatchDirectory(burst)
                     .OnChangeTrigger([counter](const std::string&, watch::TDirectoryWatcherAction) {
                       std::lock_guard<std::mutex> lock(counter->mutex);
                       if (++counter->count == kFiles) counter->changed.notify_all();
                     })
                     .Build();
  bool started = watcher->Start().ok();
  bench::Stopwatch burst_clock;
  for (size_t i = 0; i < kFiles; ++i) Touch(Child(burst, "/f", i));
  bool complete = false;
  if (started) {
    std::unique_lock<std::mutex> lock(counter->mutex);
    complete = counter->changed.wait_for(lock, std::chrono::seconds(30),
                                         [&] { return counter->count >= kFiles; });
  }
  double burst_seconds = burst_clock.Seconds();
  watcher.reset();
  nftw(burst.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
  if (own_tree) nftw(root.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);

  bench::Report("watch", 0, setup_seconds,
                {{"folders", std::to_string(folders)},
                 {"watches", std::to_string(watches.WatchCount())},
                 {"walk_seconds", std::to_string(walk_seconds)},
                 {"setup_to_walk", std::to_string(walk_seconds > 0 ? setup_seconds / walk_seconds : 0)},
                 {"burst_files", std::to_string(kFiles)},
                 {"create_seconds", std::to_string(create_seconds)},
                 {"burst_seconds", std::to_string(burst_seconds)},
                 {"burst_to_create", std::to_string(create_seconds > 0 ? burst_seconds / create_seconds : 0)},
                 {"burst_files_per_s", std::to_string(burst_seconds > 0 ? kFiles / burst_seconds : 0)},
                 {"status", bench::Quote(status.Message())}});
  return status.ok() && complete ? 0 : 1;
}

// viewer-bench watch_delete [FOLDERS...]: what a watcher pays for deleted folders. FOLDERS
// subfolders of one watched folder (4,000 and 32,000 without arguments) are deleted, and the
// records of the deletions read in slices small enough for the kernel's queue; the reading time
// is set against the deleting time (rmdir) of the same run. Linear in the folders when the ratio
// stays flat as the count grows.
BENCH_COMMAND(watch_delete, "watch_delete [FOLDERS...]") {
  std::vector<size_t> counts;
  for (const std::string& arg : args) counts.push_back(std::stoul(arg));
  if (counts.empty()) counts = {4000, 32000};
  constexpr size_t kSlice = 2000;  // two records per folder stay well below the queue limit
  bool ok = true;
  for (size_t count : counts) {
    const std::string root = MakeTempFolder();
    for (size_t i = 0; i < count; ++i) mkdir(Child(root, "/d", i).c_str(), 0700);
    watch::InotifyWatches watches;
    watch::WatchStatus status = watches.Open();
    if (status.ok()) status = watches.AddRoot({root, true});
    const size_t watched = watches.WatchCount();
    size_t removed = 0;
    double delete_seconds = 0, read_seconds = 0;
    for (size_t first = 0; first < count; first += kSlice) {
      bench::Stopwatch delete_clock;
      for (size_t i = first; i < std::min(count, first + kSlice); ++i)
        rmdir(Child(root, "/d", i).c_str());
      delete_seconds += delete_clock.Seconds();
      bench::Stopwatch read_clock;
      watches.ReadPending([&](const std::string&, watch::TDirectoryWatcherAction action) {
        removed += action == watch::TDirectoryWatcherAction::dwaRemoved;
        return true;
      });
      read_seconds += read_clock.Seconds();
    }
    const size_t left = watches.WatchCount();
    nftw(root.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
    bench::Report("watch-delete", 0, read_seconds,
                  {{"folders", std::to_string(count)},
                   {"watched", std::to_string(watched)},
                   {"removed_reported", std::to_string(removed)},
                   {"watches_left", std::to_string(left)},
                   {"delete_seconds", std::to_string(delete_seconds)},
                   {"read_to_delete", std::to_string(delete_seconds > 0 ? read_seconds / delete_seconds : 0)},
                   {"status", bench::Quote(status.Message())}});
    ok = ok && status.ok() && left == 1 && removed == count;
  }
  return ok ? 0 : 1;
}
