#include "core/file_part.h"

#include <utility>

#include "core/json_reader.h"
#include "core/unfinished_json.h"

namespace core {

namespace {

// Reads the file and drops its byte-order mark into `*part`; `*facts` say what the read found
// out about its writer. The tail is the caller's.
base::FileStatus ReadMarked(const std::string& path, const base::ReadOptions& options,
                            FilePart* part, base::ReadFacts* facts) {
  *part = FilePart();
  std::unique_ptr<base::DocumentBuffer> text;
  base::FileStatus status = base::ReadFileToBuffer(path, &text, options, facts);
  if (!status.ok()) return status;
  // A part of fewer than three bytes never has a mark removed; UTF-16 is not converted, so such
  // a document then fails to list, with its own message.
  if (text->size() >= 3) {
    const int bom = DetectBOM(text->data(), text->size());
    if (bom == kBOMUtf8) part->mark_length = 3;
    if (bom == kBOMUtf16LE) part->mark_length = 2;
    if (part->mark_length > 0) text->DropPrefix(static_cast<size_t>(part->mark_length));
  }
  part->left_out = static_cast<size_t>(part->mark_length);
  part->writer_at_work = facts->WriterAtWork();
  part->text = std::move(text);
  return status;
}

// Reads the file once more while it grew with nothing finished in the bytes it had when it was
// opened: it may be one rewritten in place, longer, whose new text the read met from its first
// byte on (so the bytes compared the same), and its writer has since written more. `finish`
// judges a part read.
template <typename Finish>
base::FileStatus ReadPart(const std::string& path, base::ReadOptions options, FilePart* part,
                          Finish finish) {
  options.take_grown_file = true;
  base::ReadFacts facts;
  base::FileStatus status = ReadMarked(path, options, part, &facts);
  if (status.ok()) finish(part);
  if (status.ok() && facts.grew && part->nothing_finished) {
    status = ReadMarked(path, options, part, &facts);
    if (status.ok()) finish(part);
  }
  return status;
}

}  // namespace

base::FileStatus ReadFilePart(const std::string& path, base::ReadOptions options, FilePart* part) {
  return ReadPart(path, std::move(options), part, [](FilePart* read) {
    if (!read->writer_at_work) return;
    const UnfinishedTail tail = FindUnfinishedTail(*read->text);
    read->nothing_finished = tail.found && tail.begin == 0;
    if (tail.found && tail.begin > 0) {
      read->left_out += read->text->size() - tail.begin;
      read->text->Truncate(tail.begin);
    }
  });
}

bool FileShowsNothing(const std::string& path) {
  FilePart part;
  const base::FileStatus status = ReadPart(path, {}, &part, [](FilePart* read) {
    read->nothing_finished = read->writer_at_work && NothingFinished(*read->text);
  });
  return !status.ok() || part.nothing_finished;
}

}  // namespace core
