// The texts of one row of the JSON tree, made from a node's positions in the document buffer.
//
// A row reads: index label + name + separator + scalar + summary, for example `id : 42`,
// `config : {...}`, `[0]  : 5` (the label's blank and the separator's). Nothing is copied out of
// the buffer to make them: the name and the scalar are views of the buffer's raw bytes (escapes as
// written), so a row whose value is 500 MB costs what a short one costs until somebody asks for a
// bounded copy (CellText) to draw or search.
//
// Headless (no GTK). Views stay valid while the caller holds the buffer.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/document_buffer.h"
#include "core/node_store.h"

namespace core {

// A value's kind, from its first byte; a node without value text is kOther.
enum class CellValueKind { kString, kNumber, kBoolean, kNull, kArray, kObject, kOther };

CellValueKind ValueKindOf(std::string_view value);

struct NodeTexts {
  static constexpr std::string_view kSeparator = " : ";

  // "[", the index among the siblings, "] " for a node without a name (an array item or a
  // top-level document); empty for a named member.
  std::string IndexLabel;
  // The member name's raw bytes (between the quotes); empty without a name.
  std::string_view Name;
  std::string_view Separator = kSeparator;
  // The value's raw bytes for every kind but objects and arrays (a string keeps its quotes).
  std::string_view Scalar;
  // "{...}" / "[...]" for a container with the has-children mark, "{}" / "[]" without it.
  std::string_view Summary;
  CellValueKind Kind = CellValueKind::kOther;
  // Buffer offsets of Name's and Scalar's first bytes (meaningful when they are not empty).
  uint64_t NamePos = 0;
  uint64_t ScalarPos = 0;

  // Lengths of the whole cell text and of its label (index label + name + separator).
  uint64_t Length() const { return LabelLength() + Scalar.size() + Summary.size(); }
  uint64_t LabelLength() const { return IndexLabel.size() + Name.size() + Separator.size(); }

  // The first `limit` bytes of the cell text, of the label and of the value (scalar + summary).
  std::string CellText(size_t limit) const;
  std::string Label(size_t limit) const;
  std::string Value(size_t limit) const;

  // Where matches may be highlighted: the name's bytes and the scalar's bytes within the cell
  // text, as pairs (first, last) of 1-based positions, both inclusive; an empty part gives no
  // pair. Matches that begin in the index label, the separator or the summary are not painted.
  struct Ranges {
    std::array<int64_t, 4> pairs{};
    size_t size = 0;  // number of integers used (0, 2 or 4)
  };
  Ranges MatchRanges() const;

  // The 1-based position in the cell text of the byte at buffer offset `offset` when it lies in
  // the name or the scalar; 0 otherwise.
  int64_t CellPositionOf(uint64_t offset) const;

  // The buffer spans [begin, end) of the name and the scalar that lie at or after 0-based cell
  // position `cell_pos` (the part of the cell that a cut leaves undrawn).
  struct Span {
    uint64_t begin = 0, end = 0;
  };
  std::array<Span, 2> BufferSpansFrom(uint64_t cell_pos) const;
};

// The texts of `node`, read from `buffer` (positions past its end read as empty).
NodeTexts GetNodeTexts(const Node& node, const base::DocumentBuffer& buffer);

}  // namespace core
