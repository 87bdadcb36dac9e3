// Buffer assembly and the one-level lister.
#include "core/json_provider.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "base/clock.h"
#include "core/json_reader.h"
#include "core/tick_log.h"
#include "core/tree_control.h"
#include "core/view.h"

namespace core {
namespace {

struct Entry {
  uint64_t name_pos;
  int32_t name_len;
  bool has_name;
  bool has_children;
  uint64_t value_pos;
  int64_t value_len;
};

std::string BaseName(const std::string& path) {
  size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool HasDocumentExtension(const std::string& name) {
  std::string base = BaseName(name);
  size_t dot = base.rfind('.');
  if (dot == std::string::npos) return false;
  std::string ext = base.substr(dot);
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return ext == ".json" || ext == ".jsonl" || ext == ".ndjson";
}

}  // namespace

struct TVJSONProvider::ListingResult {
  bool failed = true;
  // Just after the listed container when the listing reached its closing bracket (or the end of
  // the text in documents mode); nullptr otherwise.
  const char* end = nullptr;
};

const char* NextContainerStart(const char* p) {
  if (!p) return nullptr;
  for (; *p; ++p) {
    if (*p == '[' || *p == '{') return p;
  }
  return nullptr;
}

const char* TrimValueEnd(const char* p) {
  while (static_cast<uint8_t>(p[-1]) < 0x21) --p;
  return p;
}

bool IsNonEmptyContainer(const char* p) {
  if (*p != '[' && *p != '{') return false;
  p = SkipJsonBlanks(p + 1);
  return *p != ']' && *p != '}';
}

TVJSONProvider::TVJSONProvider() : key_paths_(std::make_shared<base::OrderedDictionary>()) {
  SetFormat(TVFormat::vfJSON);
}

TVJSONProvider::~TVJSONProvider() { Close(); }

bool TVJSONProvider::BeginLoad(int32_t file_count, int64_t total_size) {
  SetData(nullptr);
  assembly_.reset();
  SetFileName("");
  write_pos_ = 0;
  if (file_count >= 2) {
    assembly_ = base::DocumentBuffer::Allocate(static_cast<size_t>(std::max<int64_t>(0, total_size)) +
                                               static_cast<size_t>(file_count));
  }
  return true;
}

bool TVJSONProvider::BeginFile(const std::string& file_name) {
  SetFileName(BaseName(file_name));
  return true;
}

bool TVJSONProvider::AddData(std::unique_ptr<base::DocumentBuffer> part, bool allow_assign) {
  if (assembly_) {
    // The part and its line feed must fit the buffer sized from the count made before reading;
    // a file that grew since then fails the load instead of writing past the end.
    const int64_t length = static_cast<int64_t>(part->size());
    if (write_pos_ + length + 1 > static_cast<int64_t>(assembly_->size())) return false;
    std::memcpy(assembly_->mutable_data() + write_pos_, part->data(), part->size());
    write_pos_ += length;
    return true;
  }
  if (!allow_assign) return false;
  // A single part becomes the document buffer itself: no second copy of a gigabyte file.
  SetData(std::shared_ptr<const base::DocumentBuffer>(std::move(part)));
  return true;
}

bool TVJSONProvider::EndFile() {
  if (assembly_ && write_pos_ > 0) assembly_->mutable_data()[write_pos_++] = '\n';
  return true;
}

bool TVJSONProvider::EndLoad() {
  if (assembly_) {
    assembly_->Truncate(static_cast<size_t>(write_pos_));
    SetData(std::shared_ptr<const base::DocumentBuffer>(std::move(assembly_)));
  }
  return true;
}

bool TVJSONProvider::Contains(const std::string& file_name) const {
  if (TVProvider::Contains(file_name)) return true;
  if (!HasDocumentExtension(file_name)) return false;
  for (const auto& [path, is_file] : LoadedPaths()) {
    if (!path.empty() && file_name.find(path) != std::string::npos) return true;
  }
  return false;
}

bool TVJSONProvider::InitChildren(Node* node) {
  if (IsStopped() || !Viewer || !Data()) return false;
  StartTick("Scan");
  NodeStore& store = Viewer->Store();
  const bool is_root = node->IsRoot();
  ListingResult result;
  {
    NodeStore::UpdateScope update(store);
    if (is_root) DoScanProgress(0);
    const bool sequence = is_root && FileNames().size() >= 2;
    result = ParseChildren(node, sequence, is_root);
    if (is_root && FileNames().size() == 1) {
      if (IsStopped()) return false;
      // Another bracket after the first top-level container: the text holds several documents.
      if (result.end && NextContainerStart(result.end)) {
        store.SetChildCount(node, 0);
        result = ParseChildren(node, /*sequence=*/true, is_root);
      }
    }
  }
  ScanTime = LogTick("Scan", {{"Count", int64_t{node->ChildCount()}}});
  if (is_root) DoScanProgress(1);
  if (is_root && !RootCoversText(result)) return false;
  return !result.failed;
}

bool TVJSONProvider::RootCoversText(const ListingResult& result) {
  // Every reader stops at the first NUL, so a NUL inside the text would show and export the
  // document cut short while it looks whole. The root's listing has read every byte up to where
  // it stopped, which is where the first NUL is.
  base::DocumentBufferPtr data = Data();
  const char* const start = data->data();
  const char* stop = nullptr;
  if (!result.failed && result.end) {
    stop = result.end + std::strlen(result.end);
  } else {
    stop = static_cast<const char*>(std::memchr(start, '\0', data->size()));
  }
  if (!stop || stop >= start + data->size()) return true;
  SetLoadError("The text holds a NUL byte at offset " + std::to_string(stop - start) +
               "; the document cannot be shown beyond it.");
  return false;
}

TVJSONProvider::ListingResult TVJSONProvider::ParseChildren(Node* node, bool sequence,
                                                             bool is_root) {
  ListingResult result;
  if (IsStopped()) return result;
  base::DocumentBufferPtr data = Data();
  const char* const start = data->data();
  const char* p = is_root ? start : start + node->Data().ValuePos;
  p = NextContainerStart(SkipJsonBlanks(p));
  if (!p) return result;

  enum class Mode { kDocuments, kItems, kMembers } mode;
  if (sequence) {
    mode = Mode::kDocuments;
  } else {
    mode = *p == '[' ? Mode::kItems : Mode::kMembers;
    ++p;
  }
  const char closing = mode == Mode::kItems ? ']' : '}';

  NodeStore& store = Viewer->Store();
  std::array<Entry, kBatchSize> batch;
  uint32_t batched = 0;
  auto flush = [&] {
    if (batched == 0) return;
    Node* child = store.AddChildren(node, batched);
    for (uint32_t i = 0; i < batched; ++i, child = child->NextSibling()) {
      const Entry& e = batch[i];
      TVNodeData& d = child->Data();
      d.NamePos = e.name_pos;
      d.NameLen = e.name_len;
      d.HasName = e.has_name;
      d.ValuePos = e.value_pos;
      d.ValueLen = e.value_len;
      if (e.has_children) store.SetHasChildren(child, true);
    }
    batched = 0;
  };

  const double length = static_cast<double>(data->size());
  int64_t last_report = 0;
  bool first_entry = true;
  uint64_t listed = 0;
  bool reached_end = false;
  for (;;) {
    Entry e{};
    if (mode == Mode::kDocuments) {
      if (p) p = SkipJsonBlanksAndComments(p);
      if (!p || *p == '\0') {
        reached_end = true;
        break;
      }
      result.failed = true;
      const char* value = p;
      p = SkipJsonValue(p);
      if (!p) break;
      e.value_pos = static_cast<uint64_t>(value - start);
      e.value_len = TrimValueEnd(p) - value;
      // Only a container document has children: expanding a scalar must not list the next
      // document's members.
      e.has_children = IsNonEmptyContainer(value);
    } else {
      p = SkipJsonBlanksAndComments(p);
      if (*p == closing) {
        reached_end = true;
        break;
      }
      result.failed = true;
      // The end of the text where the closing bracket was still expected.
      if (*p == '\0') break;
      if (*p == ',') {
        p = SkipJsonBlanksAndComments(p + 1);
        // A trailing comma before the closing bracket is accepted like the reader accepts it.
        if (*p == closing) {
          result.failed = listed == 0;
          reached_end = true;
          break;
        }
      }
      if (mode == Mode::kMembers) {
        JsonMemberName name = ScanJsonMemberName(p);
        if (!name) break;
        e.has_name = true;
        e.name_pos = static_cast<uint64_t>(name.NameStart - start);
        e.name_len = name.NameLength;
        p = SkipJsonBlanksAndComments(name.ValuePosition);
      }
      const char* value = p;
      if (*value == '\0') break;
      p = SkipJsonValue(p);
      if (!p) break;
      e.value_pos = static_cast<uint64_t>(value - start);
      e.value_len = TrimValueEnd(p) - value;
      e.has_children = IsNonEmptyContainer(value);
    }
    result.failed = false;
    if (IsStopped()) return ListingResult{};
    ++listed;
    batch[batched++] = e;
    if (batched == kBatchSize) flush();
    if (is_root) {
      int64_t now = base::NowMs();
      if (first_entry || now - last_report > kScanProgressIntervalMs) {
        // Intermediate progress stays below 1; exactly 1 is reported once, by InitChildren.
        double fraction = std::min((p - start + 1) / length, 0.999);
        DoScanProgress(fraction);
        last_report = now;
        if (IsStopped()) return ListingResult{};
      }
      first_entry = false;
    }
  }
  flush();
  if (reached_end) {
    result.end = mode == Mode::kDocuments ? p : p + 1;
  }
  return result;
}

}  // namespace core
