// Loading: files, folders and clipboard text into one buffer, in chunks of at most 10 MiB.
#include "core/provider.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "base/file_util.h"
#include "base/thread_check.h"
#include "core/file_part.h"
#include "core/tick_log.h"
#include "core/tree_control.h"
#include "core/ui_helpers.h"
#include "core/view.h"

namespace core {
namespace {

// Closes a folder listing on every path out of a walk.
class DirHandle {
 public:
  explicit DirHandle(DIR* dir) : dir_(dir) {}
  ~DirHandle() {
    if (dir_) closedir(dir_);
  }
  DirHandle(const DirHandle&) = delete;
  DirHandle& operator=(const DirHandle&) = delete;
  DIR* get() const { return dir_; }

 private:
  DIR* dir_;
};

// Size of a named regular file; 0 when it does not exist or is not a regular file.
int64_t FileSize(const std::string& name) {
  struct stat st {};
  if (::stat(name.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return 0;
  return st.st_size;
}

bool IsFolder(const std::string& name) {
  struct stat st {};
  return ::stat(name.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool HasDocumentExtension(const std::string& name) {
  size_t slash = name.find_last_of("/\\");
  size_t dot = name.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return false;
  std::string ext = name.substr(dot);
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return ext == ".json" || ext == ".jsonl" || ext == ".ndjson";
}

std::string WithTrailingSeparator(const std::string& folder) {
  if (!folder.empty() && (folder.back() == '/' || folder.back() == '\\')) return folder;
  return folder + "/";
}

// One entry of a folder walk: sub-folders are walked (never through a symbolic link, so a link
// cycle cannot make the walk endless), matching files are visited.
enum class EntryKind { kSkip, kFolder, kDocumentFile };

EntryKind Classify(const std::string& path, const dirent* entry) {
  std::string_view name(entry->d_name);
  if (name == "." || name == "..") return EntryKind::kSkip;
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return EntryKind::kSkip;
  if (S_ISDIR(st.st_mode)) return EntryKind::kFolder;
  if (S_ISLNK(st.st_mode)) {
    // A link to a file counts as that file; a link to a folder is not followed.
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return EntryKind::kSkip;
  } else if (!S_ISREG(st.st_mode)) {
    return EntryKind::kSkip;
  }
  return HasDocumentExtension(path) ? EntryKind::kDocumentFile : EntryKind::kSkip;
}

}  // namespace

TVProvider::TVProvider() = default;

TVProvider::~TVProvider() = default;

bool TVProvider::IsStopped() const { return View && View->Stopped(); }

void TVProvider::PartArrived(const char*, uint64_t, uint64_t) {}

void TVProvider::RunCallback(const std::function<void()>& fn) {
  if (View)
    View->RunCallback(fn);
  else
    fn();
}

void TVProvider::DoLoadProgress(int64_t size, int64_t read) {
  if (size != 0 && View && View->OnLoadProgress) View->OnLoadProgress(size, read);
}

void TVProvider::DoScanProgress(double percent) {
  if (View && View->OnScanProgress) View->OnScanProgress(View, percent < 0 ? 0 : percent);
}

void TVProvider::DoExportProgress() {
  if (View && View->OnExportProgress) View->OnExportProgress(this);
}

void TVProvider::DoError(TVViewErrorType kind) {
  if (!View || View->Stopped()) return;
  if (View->OnError) View->OnError(View, kind);
  // A failed copy or export leaves the document as it was: only a failed load closes it.
  if (kind == TVViewErrorType::vveCopyToClipBoard || kind == TVViewErrorType::vveExportToFile) {
    return;
  }
  View->Close();
}

void TVProvider::AddLoadedPath(const std::string& path, bool is_file) {
  loaded_paths_.emplace(path, is_file);  // an existing key is not overwritten
}

bool TVProvider::Contains(const std::string& file_name) const {
  return loaded_paths_.count(file_name) != 0;
}

void TVProvider::Close() {
  VIEWER_ASSERT_MAIN_THREAD();
  StopMoreInfo();
  data_.reset();
}

bool TVProvider::Show() {
  if (IsStopped()) return false;
  // The statistics count as running from here, but their walk over the whole text starts only
  // once the root is listed: the listing, which the window waits for, has the memory to itself.
  StartMoreInfo();
  if (DataLength() == 0 || !Viewer) {
    RunMoreInfo();
    return false;
  }
  bool shown = false;
  try {
    shown = InitChildren(Viewer->Store().Root());
  } catch (const std::exception&) {
    shown = false;
  } catch (...) {
    RunMoreInfo();
    throw;
  }
  RunMoreInfo();
  return shown;
}

void TVProvider::BeginLog(TVFileKind kind, int64_t size) {
  StartTick("FileInformation");
  std::vector<TickPair> pairs = {{"Size", size}, {"Kind", std::string(EnumName(kind))}};
  if (kind == TVFileKind::vfkDirectory) pairs.push_back({"Count", int64_t{file_count_}});
  LogTick("FileInformation", pairs);
  SaveTickLog(/*save_to_file=*/View && View->UsageLogging, /*keep=*/true);
  // The statistics of the previous document stop before its buffer is read again.
  StopMoreInfo();
  StartTick("Load");
}

void TVProvider::EndLog() {
  LoadTime = LogTick("Load", {{"DataLength", DataLength()}});
  DoLoadProgress(DataLength(), DataLength());
}

bool TVProvider::LoadFromFile(const std::string& file_name) {
  if (IsStopped()) return false;
  clipboard_document_ = false;
  file_count_ = 1;
  total_size_ = FileSize(file_name);
  loaded_size_ = 0;
  loaded_paths_.clear();
  file_names_.clear();
  invalid_ = false;
  AddLoadedPath(file_name, true);
  file_names_.push_back(file_name);
  return RunLoad(
      [&] {
        if (!BeginLoad(1, total_size_)) return false;
        BeginLog(TVFileKind::vfkFile, total_size_);
        if (!ReadFile(file_name)) return false;
        EndLog();
        return EndLoad() && Show();
      },
      [] { return TVViewErrorType::vveFileNotValid; });
}

bool TVProvider::LoadFromClipboard() {
  return LoadPasted([this](std::string& text) {
    return View && View->ReadClipboardText && View->ReadClipboardText(text);
  });
}

bool TVProvider::LoadFromText(const std::string& text) {
  return LoadPasted([&text](std::string& out) {
    out = text;
    return true;
  });
}

bool TVProvider::LoadPasted(const std::function<bool(std::string& text)>& read) {
  if (IsStopped()) return false;
  loaded_paths_.clear();
  file_names_.clear();
  invalid_ = false;
  clipboard_document_ = true;
  std::string name = ClipboardDocumentName();
  file_names_.push_back(name);
  return RunLoad(
      [&] {
        std::string text;
        if (!read(text)) return false;
        if (!BeginLoad(1, -1) || !BeginFile(name)) return false;
        BeginLog(TVFileKind::vfkClipboard, static_cast<int64_t>(text.size()));
        // The text is cut at its first NUL: every reader stops there anyway.
        text.resize(std::min(text.size(), text.find('\0')));
        std::unique_ptr<base::DocumentBuffer> part = base::DocumentBuffer::Allocate(text.size());
        std::copy(text.begin(), text.end(), part->mutable_data());
        text = std::string();
        part_mark_length_ = 0;
        if (!AddData(std::move(part), true)) return false;
        EndLog();
        return EndFile() && EndLoad() && Show();
      },
      [] { return TVViewErrorType::vvePasteFromClipboard; });
}

bool TVProvider::LoadFromFiles(const std::vector<std::string>& names) {
  if (IsStopped()) return false;
  clipboard_document_ = false;
  invalid_ = false;
  file_count_ = 0;
  total_size_ = 0;
  loaded_size_ = 0;
  loaded_paths_.clear();
  file_names_.clear();
  return RunLoad([&] { return LoadFiles(names); },
                 [this] {
                   return file_count_ == 0 ? TVViewErrorType::vveNoFilesError
                                           : TVViewErrorType::vveFilesReadError;
                 });
}

bool TVProvider::RunLoad(const std::function<bool()>& body,
                         const std::function<TVViewErrorType()>& error_kind) {
  VIEWER_ASSERT_MAIN_THREAD();
  bool ok = false;
  last_load_error_.clear();
  try {
    ok = body();
  } catch (...) {
    invalid_ = true;
    DoError(error_kind());
    throw;
  }
  invalid_ = !ok;
  if (!ok) DoError(error_kind());
  return ok;
}

bool TVProvider::LoadFiles(const std::vector<std::string>& names) {
  for (const std::string& entry : names) {
    file_names_.push_back(entry);
    if (IsFolder(entry)) {
      AddLoadedPath(entry, false);
      CountFiles(entry);
    } else {
      AddLoadedPath(entry, true);
      ++file_count_;
      total_size_ += FileSize(entry);
    }
  }
  if (!BeginLoad(file_count_, total_size_)) return false;
  BeginLog(TVFileKind::vfkDirectory, total_size_);
  for (const std::string& entry : names) {
    bool part_ok = IsFolder(entry) ? ReadDirectory(entry) : ReadFile(entry);
    if (!part_ok) return false;
  }
  if (!EndLoad()) return false;
  EndLog();
  return file_count_ != 0 && Show();
}

void TVProvider::CountFiles(const std::string& folder) {
  std::string prefix = WithTrailingSeparator(folder);
  DirHandle dir(opendir(prefix.c_str()));
  if (!dir.get()) return;
  while (const dirent* entry = readdir(dir.get())) {
    std::string path = prefix + entry->d_name;
    switch (Classify(path, entry)) {
      case EntryKind::kFolder:
        CountFiles(path);
        break;
      case EntryKind::kDocumentFile:
        ++file_count_;
        total_size_ += FileSize(path);
        break;
      case EntryKind::kSkip:
        break;
    }
  }
}

bool TVProvider::ReadDirectory(const std::string& folder) {
  std::string prefix = WithTrailingSeparator(folder);
  DirHandle dir(opendir(prefix.c_str()));
  if (!dir.get()) return true;
  while (const dirent* entry = readdir(dir.get())) {
    std::string path = prefix + entry->d_name;
    switch (Classify(path, entry)) {
      case EntryKind::kFolder:
        if (!ReadDirectory(path)) return false;
        break;
      case EntryKind::kDocumentFile:
        if (!ReadFile(path)) return false;
        break;
      case EntryKind::kSkip:
        break;
    }
  }
  return true;
}

bool TVProvider::ReadFile(const std::string& file_name) {
  if (IsStopped()) return false;
  if (!BeginFile(file_name)) return false;
  base::ReadOptions options;
  options.chunk_size = static_cast<size_t>(kReadChunk);
  const int64_t loaded_before = loaded_size_;
  options.progress = [&](uint64_t read, uint64_t size) {
    // A single file becomes the buffer as it is read, so its size is the one of the open file,
    // also when it was replaced since it was counted or when the read starts again after a
    // change. The parts of a longer list are copied into a buffer sized from their count, which
    // a file that grew since then passes.
    if (read == 0 && file_count_ == 1) total_size_ = static_cast<int64_t>(size);
    loaded_size_ = loaded_before + static_cast<int64_t>(read);
    total_size_ = std::max(total_size_, loaded_size_);
    DoLoadProgress(total_size_, loaded_size_);
    return !IsStopped();
  };
  // A document of one file can be listed while it is read.
  if (file_count_ == 1 && file_names_.size() == 1) {
    options.in_order = [this](const char* text, uint64_t ready, uint64_t size) {
      PartArrived(text, ready, size);
    };
  }
  // The file's bytes land straight in their final allocation; a FIFO, a device, a read error or
  // a file rewritten while it is read fails the part instead of cutting it. A log its writer
  // appends to is taken as it stood when it was opened, and what a writer at work has not
  // finished stays out of the document before the part joins it: no other file's text follows
  // it, and nothing reads it.
  FilePart part;
  base::FileStatus read = ReadFilePart(file_name, options, &part);
  if (!read.ok()) {
    if (read.error != ECANCELED) SetLoadError(read.message);
    return false;
  }
  if (part.text->size() == 0) return false;
  part_mark_length_ = part.mark_length;
  total_size_ -= static_cast<int64_t>(part.left_out);
  return AddData(std::move(part.text), true) && EndFile();
}

bool TVProvider::Reload() {
  if (IsStopped()) return false;
  if (clipboard_document_) {
    // Its only name is a display name: a file that happens to carry it is not the document.
    invalid_ = true;
    last_load_error_.clear();
    DoError(TVViewErrorType::vveFileNotValid);
    return true;
  }
  std::vector<std::string> names = file_names_;
  if (names.size() == 1 && !IsFolder(names[0])) {
    LoadFromFile(names[0]);
  } else {
    LoadFromFiles(names);
  }
  return true;
}

}  // namespace core
