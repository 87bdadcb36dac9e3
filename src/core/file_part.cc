#include "core/file_part.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "core/json_reader.h"
#include "core/unfinished_json.h"

namespace core {

namespace {

// Drops the byte-order mark at the front of `text` and answers its length. A part of fewer than
// three bytes never has a mark removed; UTF-16 is not converted, so such a document then fails
// to list, with its own message.
int DropMark(base::DocumentBuffer& text) {
  if (text.size() < 3) return 0;
  const int bom = DetectBOM(text.data(), text.size());
  const int length = bom == kBOMUtf8 ? 3 : bom == kBOMUtf16LE ? 2 : 0;
  if (length > 0) text.DropPrefix(static_cast<size_t>(length));
  return length;
}

// Reads the file and drops its byte-order mark into `*part`; `*facts` say what the read found
// out about its writer. The tail is the caller's.
base::FileStatus ReadMarked(const std::string& path, const base::ReadOptions& options,
                            FilePart* part, base::ReadFacts* facts) {
  *part = FilePart();
  std::unique_ptr<base::DocumentBuffer> text;
  base::FileStatus status = base::ReadFileToBuffer(path, &text, options, facts);
  if (!status.ok()) return status;
  part->mark_length = DropMark(*text);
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

bool FileShowsNothing(const std::string& path, size_t first_look) {
  // Its first document decides, and that is most often its first line: the file is read from
  // its front, a larger front each time the first document runs past it, so a log of gigabytes
  // is not read whole beside the document it replaces.
  // Never less than a byte-order mark and a byte: a front cut inside the mark reads as text.
  for (size_t look = std::max<size_t>(first_look, 4);; look = std::min(look, SIZE_MAX / 16) * 16) {
    std::unique_ptr<base::DocumentBuffer> front;
    bool whole = false;
    base::ReadFacts facts;
    if (!base::ReadFileFront(path, look, &front, &whole, &facts).ok()) return true;
    if (!facts.WriterAtWork()) return false;
    DropMark(*front);
    // A first document cut off by the front's end may be finished further on.
    const bool nothing = NothingFinished(*front);
    if (!nothing || whole) return nothing;
  }
}

}  // namespace core
