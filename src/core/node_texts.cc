/*
 * Builds the text of one tree row from a node's name and value, which stay views into the document
 * buffer, and maps between cell positions and buffer offsets. GetNodeTexts fills a NodeTexts once.
 * It sets a name view or an "[index] " label, then a scalar view or a container summary, chosen by
 * ValueKindOf from the value's first byte. Label, Value and CellText copy the parts in a fixed
 * order: index label, name, separator, scalar, summary. MatchRanges, CellPositionOf and
 * BufferSpansFrom compute positions against that same order, so it must change everywhere at once.
 * NamePos and ScalarPos are offsets from the buffer's start, which links cell positions back to
 * buffer bytes.
 */
#include "core/node_texts.h"

#include <algorithm>
#include <charconv>

namespace core {

namespace {

// Appends up to `limit - out.size()` bytes of `part` to `out`.
void AppendCapped(std::string& out, std::string_view part, size_t limit) {
  // The early return keeps limit - out.size() from wrapping around as an unsigned value once out
  // is full; substr then clamps the count to part's length.
  if (out.size() >= limit) return;
  out.append(part.substr(0, limit - out.size()));
}

}  // namespace

CellValueKind ValueKindOf(std::string_view value) {
  if (value.empty()) return CellValueKind::kOther;
  // Only the first byte is read, so "-x" is kNumber and "nope" is kNull; the rest of the text is
  // not checked.
  switch (value.front()) {
    case '"': return CellValueKind::kString;
    case '-':
    case '.':
    case '0':
    case '1':
    case '2':
    case '3':
    case '4':
    case '5':
    case '6':
    case '7':
    case '8':
    case '9': return CellValueKind::kNumber;
    case 't':
    case 'f':
    case 'T':
    case 'F': return CellValueKind::kBoolean;
    case 'n':
    case 'N': return CellValueKind::kNull;
    case '[': return CellValueKind::kArray;
    case '{': return CellValueKind::kObject;
    default: return CellValueKind::kOther;
  }
}

NodeTexts GetNodeTexts(const Node& node, const base::DocumentBuffer& buffer) {
  NodeTexts t;
  const TVNodeData& data = node.Data();
  if (data.HasName) {
    t.Name = data.Name(buffer);
    t.NamePos = static_cast<uint64_t>(t.Name.data() - buffer.data());
  } else {
    char label[16] = "[";
    // The digits start after "[" and stop two bytes short of the array's end, leaving room for "]
    // "; index 12 gives "[12] ".
    char* end = std::to_chars(label + 1, label + sizeof label - 2, node.Index()).ptr;
    *end++ = ']';
    *end++ = ' ';
    t.IndexLabel.assign(label, end);
  }
  const std::string_view value = data.Value(buffer);
  t.Kind = ValueKindOf(value);
  switch (t.Kind) {
    case CellValueKind::kObject: t.Summary = node.HasChildren() ? "{...}" : "{}"; break;
    case CellValueKind::kArray: t.Summary = node.HasChildren() ? "[...]" : "[]"; break;
    default:
      t.Scalar = value;
      t.ScalarPos = static_cast<uint64_t>(value.data() - buffer.data());
      break;
  }
  return t;
}

std::string NodeTexts::Label(size_t limit) const {
  std::string out;
  // Reserving the smaller of limit and the full length never allocates beyond what the result can
  // hold.
  out.reserve(std::min<uint64_t>(limit, LabelLength()));
  AppendCapped(out, IndexLabel, limit);
  AppendCapped(out, Name, limit);
  AppendCapped(out, Separator, limit);
  return out;
}

std::string NodeTexts::Value(size_t limit) const {
  std::string out;
  out.reserve(std::min<uint64_t>(limit, Scalar.size() + Summary.size()));
  AppendCapped(out, Scalar, limit);
  AppendCapped(out, Summary, limit);
  return out;
}

std::string NodeTexts::CellText(size_t limit) const {
  std::string out;
  out.reserve(std::min<uint64_t>(limit, Length()));
  AppendCapped(out, IndexLabel, limit);
  AppendCapped(out, Name, limit);
  AppendCapped(out, Separator, limit);
  AppendCapped(out, Scalar, limit);
  AppendCapped(out, Summary, limit);
  return out;
}

NodeTexts::Ranges NodeTexts::MatchRanges() const {
  Ranges r;
  const auto label = static_cast<int64_t>(IndexLabel.size());
  const auto name = static_cast<int64_t>(Name.size());
  if (name > 0) {
    // With no label, Name "id" and Scalar "42", the cell reads "id : 42" and the pairs are (1,2)
    // and (6,7), since the scalar starts at 0+2+3+1 = 6.
    r.pairs[r.size++] = label + 1;
    r.pairs[r.size++] = label + name;
  }
  if (!Scalar.empty()) {
    const int64_t first = label + name + static_cast<int64_t>(Separator.size()) + 1;
    r.pairs[r.size++] = first;
    r.pairs[r.size++] = first + static_cast<int64_t>(Scalar.size()) - 1;
  }
  return r;
}

int64_t NodeTexts::CellPositionOf(uint64_t offset) const {
  const uint64_t label = IndexLabel.size();
  if (!Name.empty() && offset >= NamePos && offset - NamePos < Name.size())
    return static_cast<int64_t>(label + (offset - NamePos) + 1);
  if (!Scalar.empty() && offset >= ScalarPos && offset - ScalarPos < Scalar.size())
    return static_cast<int64_t>(label + Name.size() + Separator.size() + (offset - ScalarPos) + 1);
  return 0;
}

std::array<NodeTexts::Span, 2> NodeTexts::BufferSpansFrom(uint64_t cell_pos) const {
  std::array<Span, 2> spans{};
  // A part occupying cell positions [first, first + size) keeps the bytes from cell_pos on.
  auto tail = [cell_pos](uint64_t first, uint64_t size, uint64_t buffer_pos) {
    // For "id : 42" and cell_pos 6, the name (first 0, size 2) is wholly cut and gives an empty
    // span, while the scalar (first 5) skips 1 byte and keeps its last.
    const uint64_t skip = cell_pos > first ? cell_pos - first : 0;
    if (skip >= size) return Span{};
    return Span{buffer_pos + skip, buffer_pos + size};
  };
  spans[0] = tail(IndexLabel.size(), Name.size(), NamePos);
  spans[1] = tail(IndexLabel.size() + Name.size() + Separator.size(), Scalar.size(), ScalarPos);
  return spans;
}

}  // namespace core
