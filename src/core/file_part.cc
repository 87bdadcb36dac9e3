#include "core/file_part.h"

#include <utility>

#include "core/json_reader.h"
#include "core/unfinished_json.h"

namespace core {

namespace {

base::FileStatus ReadOnce(const std::string& path, const base::ReadOptions& options, FilePart* part,
                          bool* grew) {
  *part = FilePart();
  std::unique_ptr<base::DocumentBuffer> text;
  base::ReadFacts facts;
  base::FileStatus status = base::ReadFileToBuffer(path, &text, options, &facts);
  if (!status.ok()) return status;
  *grew = facts.grew;
  // A part of fewer than three bytes never has a mark removed; UTF-16 is not converted, so such
  // a document then fails to list, with its own message.
  if (text->size() >= 3) {
    const int bom = DetectBOM(text->data(), text->size());
    if (bom == kBOMUtf8) part->mark_length = 3;
    if (bom == kBOMUtf16LE) part->mark_length = 2;
    if (part->mark_length > 0) text->DropPrefix(static_cast<size_t>(part->mark_length));
  }
  part->left_out = static_cast<size_t>(part->mark_length);
  part->writer_at_work = facts.WriterAtWork();
  if (part->writer_at_work) {
    const UnfinishedTail tail = FindUnfinishedTail(*text);
    part->nothing_finished = tail.found && tail.begin == 0;
    if (tail.found && tail.begin > 0) {
      part->left_out += text->size() - tail.begin;
      text->Truncate(tail.begin);
    }
  }
  part->text = std::move(text);
  return status;
}

}  // namespace

base::FileStatus ReadFilePart(const std::string& path, base::ReadOptions options, FilePart* part) {
  options.take_grown_file = true;
  bool grew = false;
  base::FileStatus status = ReadOnce(path, options, part, &grew);
  // A file that grew with nothing finished in the bytes it had when it was opened may be one
  // rewritten in place, longer, whose new text the read met from its first byte on (so the bytes
  // compared the same): read as it is now, its writer has since written more.
  if (status.ok() && grew && part->nothing_finished) status = ReadOnce(path, options, part, &grew);
  return status;
}

}  // namespace core
