// TVJSONProvider: the provider for vfJSON. It assembles the document buffer from the parts the
// loaders hand it and builds the tree lazily: only the top level is listed at load time, and the
// direct children of any node are scanned out of the raw text, one level deep, when the tree asks
// for them. A scan never decodes or copies: each child records where its name and value lie.
//
// A buffer that holds several top-level values (JSON Lines, concatenated documents, the parts of
// a multi-file load) is listed with one top-level node per value: sequence mode.
//
// Threads: main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/provider.h"

namespace core {

class TVJSONProvider : public TVProvider {
 public:
  // Root entries read between two scan-progress reports at most this far apart.
  static constexpr int64_t kScanProgressIntervalMs = 100;
  // Children are added to the tree this many at a time, one child-count change each.
  static constexpr uint32_t kBatchSize = 32;

  TVJSONProvider();
  ~TVJSONProvider() override;

  // Lists the direct children of `node`. False when the listing stopped before the end of the
  // container (the children found so far stay), when nothing was listed, or when cancelled.
  bool InitChildren(Node* node) override;
  // Besides the exact loaded paths: any .json, .jsonl or .ndjson file whose name holds a loaded
  // path, so files anywhere below a loaded folder belong to the document.
  bool Contains(const std::string& file_name) const override;

 protected:
  bool BeginLoad(int32_t file_count, int64_t total_size) override;
  bool BeginFile(const std::string& file_name) override;
  bool AddData(std::unique_ptr<base::DocumentBuffer> part, bool allow_assign) override;
  bool EndFile() override;
  bool EndLoad() override;

 private:
  struct ListingResult;
  ListingResult ParseChildren(Node* node, bool sequence, bool is_root);

  // A multi-part buffer being assembled; published as the document buffer by EndLoad.
  std::unique_ptr<base::DocumentBuffer> assembly_;
  int64_t write_pos_ = 0;
};

// The first '[' or '{' at or after `p`; nullptr when a NUL comes first or `p` is nullptr.
const char* NextContainerStart(const char* p);
// Steps back from `p` over blanks (bytes below 0x21): the end of the value that ends before them.
const char* TrimValueEnd(const char* p);
// True for '[' or '{' not followed (after blanks) by its closing bracket.
bool IsNonEmptyContainer(const char* p);

}  // namespace core
