// The parser of RE2's syntax and the compiler to byte-level instructions.
//
// Contents:
//   code point sets and case folding   RuneSet, CaseOrbits
//   syntax tree                        Node, Tree
//   factoring of alternatives          Factor
//   parser                             Parser (open groups on a stack of its own)
//   compiler                           RegexCompiler (steps on a stack of its own; classes to
//                                      UTF-8 byte tries)
//
// Every choice that decides which text a pattern matches, or in which order of preference,
// follows RE2 (so the two agree match for match): a star whose operand can match the empty
// string is compiled as (x+)?, a counted repeat x{2,4} as xx(x(x)?)?, and a class is folded item
// by item before it is negated. The tree lives in one vector and refers to its nodes by index, so
// that neither building, compiling nor freeing it recurses on the nesting of the pattern.
#include "base/regex_program.h"

#include <glib.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <utility>

#include "base/char_codes.h"
#include "base/unicode_groups.h"

namespace base {
namespace {

using Rune = uint32_t;
using RuneRange = CodePointRange;
constexpr Rune kMaxRune = 0x10FFFF;
// RE2's largest count; a larger one is an error there.
constexpr int kMaxRepeat = 1000;

// A set of code points; ranges() gives them sorted, disjoint and not adjacent.
class RuneSet {
 public:
  void Add(Rune lo, Rune hi) { ranges_.push_back({lo, hi}); }
  void AddSet(const RuneSet& other) {
    ranges_.insert(ranges_.end(), other.ranges_.begin(), other.ranges_.end());
  }
  void Negate() {
    Normalize();
    std::vector<RuneRange> out;
    Rune next = 0;
    for (const RuneRange& r : ranges_) {
      if (next < r.lo) out.push_back({next, r.lo - 1});
      next = r.hi + 1;
    }
    if (next <= kMaxRune) out.push_back({next, kMaxRune});
    ranges_ = std::move(out);
  }
  const std::vector<RuneRange>& ranges() {
    Normalize();
    return ranges_;
  }

 private:
  void Normalize() {
    std::sort(ranges_.begin(), ranges_.end(),
              [](const RuneRange& a, const RuneRange& b) { return a.lo < b.lo; });
    std::vector<RuneRange> out;
    for (const RuneRange& r : ranges_) {
      if (!out.empty() && r.lo <= out.back().hi + 1)
        out.back().hi = std::max(out.back().hi, r.hi);
      else
        out.push_back(r);
    }
    ranges_ = std::move(out);
  }

  std::vector<RuneRange> ranges_;
};

// The groups of code points that match one another when case is ignored: Unicode simple case
// folding, taken from GLib's simple case mappings (closed under lower, upper and title case).
// The dotted and dotless i of Turkish fold only under a language's rules, which RE2 does not
// apply, so they stay alone.
class CaseOrbits {
 public:
  static const CaseOrbits& Get() {
    static std::once_flag once;
    static const CaseOrbits* orbits;
    std::call_once(once, [] { orbits = new CaseOrbits(); });
    return *orbits;
  }

  // Adds lo-hi and every code point that folds together with one of them.
  void AddFolded(RuneSet* set, Rune lo, Rune hi) const {
    set->Add(lo, hi);
    auto it = std::lower_bound(members_.begin(), members_.end(), std::make_pair(lo, uint32_t{0}));
    for (; it != members_.end() && it->first <= hi; ++it) {
      for (Rune r : orbits_[it->second]) set->Add(r, r);
    }
  }

 private:
  // Every cased letter lies below this (the last cased script is Adlam, at U+1E900).
  static constexpr Rune kLimit = 0x20000;

  CaseOrbits() {
    std::vector<Rune> parent(kLimit);
    for (Rune c = 0; c < kLimit; ++c) parent[c] = c;
    auto find = [&](Rune c) {
      while (parent[c] != c) c = parent[c] = parent[parent[c]];
      return c;
    };
    auto turkish = [](Rune c) { return c == 0x130 || c == 0x131; };
    for (Rune c = 0; c < kLimit; ++c) {
      if (turkish(c)) continue;
      const Rune mapped[] = {static_cast<Rune>(g_unichar_tolower(c)),
                             static_cast<Rune>(g_unichar_toupper(c)),
                             static_cast<Rune>(g_unichar_totitle(c))};
      for (Rune m : mapped) {
        if (m == c || m >= kLimit || turkish(m)) continue;
        Rune a = find(c), b = find(m);
        if (a != b) parent[std::max(a, b)] = std::min(a, b);
      }
    }
    std::map<Rune, uint32_t> orbit_of_root;
    for (Rune c = 0; c < kLimit; ++c) {
      Rune root = find(c);
      if (root != c) {
        auto [it, added] = orbit_of_root.emplace(root, static_cast<uint32_t>(orbits_.size()));
        if (added) orbits_.push_back({root});
        orbits_[it->second].push_back(c);
      }
    }
    for (uint32_t i = 0; i < orbits_.size(); ++i) {
      for (Rune r : orbits_[i]) members_.emplace_back(r, i);
    }
    std::sort(members_.begin(), members_.end());
  }

  std::vector<std::vector<Rune>> orbits_;
  std::vector<std::pair<Rune, uint32_t>> members_;  // (code point, orbit), sorted
};

// ---------------------------------------------------------------------------------------------
// Syntax tree

using NodeId = uint32_t;

// x*, x+, x? and x{n,m} are all repeats: {0,-1}, {1,-1}, {0,1} and {n,m} (-1: no upper bound).
struct Node {
  enum class Kind : uint8_t { kEmpty, kClass, kAnyByte, kEmptyWidth, kCat, kAlt, kRepeat };
  Kind kind = Kind::kEmpty;
  bool greedy = true;
  bool nullable = true;  // matches the empty string
  uint8_t empty = 0;     // kEmptyWidth: the conditions
  int min = 0;
  int max = 0;
  uint32_t cls = 0;  // kClass: its ranges in Tree::classes
  std::vector<NodeId> subs;
};

// Orders classes so that equal ones are stored once.
struct RangesLess {
  bool operator()(const std::vector<RuneRange>& a, const std::vector<RuneRange>& b) const {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [](const RuneRange& x, const RuneRange& y) {
                                          return x.lo != y.lo ? x.lo < y.lo : x.hi < y.hi;
                                        });
  }
};

struct Tree {
  std::vector<Node> nodes;
  // Each class once, so that equal classes have equal indexes: the literal a repeated a thousand
  // times is one class, compiled once and copied (RegexCompiler::CopyClass).
  std::vector<const std::vector<RuneRange>*> classes;
  std::map<std::vector<RuneRange>, uint32_t, RangesLess> class_index;
  NodeId root = 0;

  NodeId Add(Node node) {
    nodes.push_back(std::move(node));
    return static_cast<NodeId>(nodes.size() - 1);
  }
  NodeId AddEmpty() { return Add(Node()); }
  NodeId AddClass(RuneSet* set) {
    Node node;
    node.kind = Node::Kind::kClass;
    node.nullable = false;
    auto [it, added] = class_index.emplace(set->ranges(), static_cast<uint32_t>(classes.size()));
    if (added) classes.push_back(&it->first);
    node.cls = it->second;
    return Add(std::move(node));
  }
  NodeId AddAnyByte() {
    Node node;
    node.kind = Node::Kind::kAnyByte;
    node.nullable = false;
    return Add(std::move(node));
  }
  NodeId AddEmptyWidth(uint8_t empty) {
    Node node;
    node.kind = Node::Kind::kEmptyWidth;
    node.empty = empty;
    return Add(std::move(node));
  }
  NodeId AddRepeat(NodeId sub, int min, int max, bool greedy) {
    Node node;
    node.kind = Node::Kind::kRepeat;
    node.min = min;
    node.max = max;
    node.greedy = greedy;
    node.nullable = min == 0 || nodes[sub].nullable;
    node.subs = {sub};
    return Add(std::move(node));
  }
  // A concatenation or alternation of `subs`; the one sub itself when there is one, and the
  // empty string when there is none.
  NodeId AddList(Node::Kind kind, std::vector<NodeId> subs) {
    if (subs.empty()) return AddEmpty();
    if (subs.size() == 1) return subs[0];
    Node node;
    node.kind = kind;
    auto nullable = [&](NodeId id) { return nodes[id].nullable; };
    node.nullable = kind == Node::Kind::kCat ? std::all_of(subs.begin(), subs.end(), nullable)
                                             : std::any_of(subs.begin(), subs.end(), nullable);
    node.subs = std::move(subs);
    return Add(std::move(node));
  }
};

// ---------------------------------------------------------------------------------------------
// Factoring of alternatives
//
// RE2 shrinks an alternation before compiling it, and its budget counts what is left, so a
// pattern of many alternatives that begin alike (\pL{1000}a|\pL{1000}b|...) is small for RE2 and
// must be small here too. As RE2 does, and with the same care for the order of preference:
// adjacent alternatives that begin with the same simple items (a class, any byte, an empty-width
// assertion, or a class or any byte repeated a fixed number of times) share them, P X|P Y being
// P(?:X|Y); and adjacent alternatives that are each one class become one class, a|[bc] being
// [a-c], since each reads one character and goes on alike. Repeats of other kinds are not shared:
// that could change which of their matches is preferred. The matches stay the same.

bool IsSimple(const Tree& tree, NodeId id) {
  const Node& n = tree.nodes[id];
  switch (n.kind) {
    case Node::Kind::kClass:
    case Node::Kind::kAnyByte:
    case Node::Kind::kEmptyWidth: return true;
    case Node::Kind::kRepeat: {
      const Node::Kind sub = tree.nodes[n.subs[0]].kind;
      return n.min == n.max && (sub == Node::Kind::kClass || sub == Node::Kind::kAnyByte);
    }
    default: return false;
  }
}

// Equal simple items (so no deeper than a repeat of a class).
bool SameSimple(const Tree& tree, NodeId a_id, NodeId b_id) {
  const Node& a = tree.nodes[a_id];
  const Node& b = tree.nodes[b_id];
  if (a.kind != b.kind) return false;
  switch (a.kind) {
    case Node::Kind::kClass: return a.cls == b.cls;
    case Node::Kind::kAnyByte: return true;
    case Node::Kind::kEmptyWidth: return a.empty == b.empty;
    case Node::Kind::kRepeat:
      return a.min == b.min && a.max == b.max && a.greedy == b.greedy &&
             SameSimple(tree, a.subs[0], b.subs[0]);
    default: return false;
  }
}

// An alternative as the items of a concatenation from `from` on, so that the rest of an
// alternative after a shared beginning is not copied at every level of a deep factoring.
struct Slice {
  NodeId node;
  uint32_t from = 0;
};

class Factoring {
 public:
  explicit Factoring(Tree* tree) : tree_(*tree) {}

  // Factors `alternatives` and every alternation that the factoring makes of the rests of runs.
  void Run(std::vector<NodeId>* alternatives) {
    std::vector<Slice> slices;
    for (NodeId id : *alternatives) slices.push_back({id, 0});
    *alternatives = FactorList(slices);
    while (!pending_.empty()) {
      auto [id, rests] = std::move(pending_.back());
      pending_.pop_back();
      std::vector<NodeId> subs = FactorList(rests);
      tree_.nodes[id].subs = std::move(subs);
    }
  }

 private:
  size_t Size(const Slice& a) const {
    const Node& n = tree_.nodes[a.node];
    const size_t items = n.kind == Node::Kind::kCat     ? n.subs.size()
                         : n.kind == Node::Kind::kEmpty ? 0
                                                        : 1;
    return items - a.from;
  }
  NodeId Item(const Slice& a, size_t k) const {
    const Node& n = tree_.nodes[a.node];
    return n.kind == Node::Kind::kCat ? n.subs[a.from + k] : a.node;
  }
  // The slice as one node: its items from the slice's start.
  NodeId Materialize(const Slice& a) {
    if (a.from == 0) return a.node;
    const std::vector<NodeId>& subs = tree_.nodes[a.node].subs;
    return tree_.AddList(Node::Kind::kCat, std::vector<NodeId>(subs.begin() + a.from, subs.end()));
  }
  // Both alternatives begin their k-th item with the same simple item.
  bool Share(const Slice& a, const Slice& b, size_t k) const {
    return Size(a) > k && Size(b) > k && IsSimple(tree_, Item(a, k)) &&
           SameSimple(tree_, Item(a, k), Item(b, k));
  }
  bool IsClass(const Slice& a) const {
    return Size(a) == 1 && tree_.nodes[Item(a, 0)].kind == Node::Kind::kClass;
  }

  std::vector<NodeId> FactorList(const std::vector<Slice>& alternatives) {
    std::vector<NodeId> out;
    const size_t n = alternatives.size();
    for (size_t i = 0; i < n;) {
      size_t end = i + 1;
      while (end < n && Share(alternatives[i], alternatives[end], 0)) ++end;
      if (end - i >= 2) {
        size_t common = 1;
        for (bool all = true; all; common += all) {
          for (size_t j = i + 1; j < end && all; ++j)
            all = Share(alternatives[i], alternatives[j], common);
        }
        std::vector<NodeId> cat;
        for (size_t k = 0; k < common; ++k) cat.push_back(Item(alternatives[i], k));
        std::vector<Slice> rests;
        for (size_t j = i; j < end; ++j) {
          Slice rest = alternatives[j];
          if (tree_.nodes[rest.node].kind == Node::Kind::kCat) {
            rest.from += static_cast<uint32_t>(common);
          } else {
            rest = {tree_.AddEmpty(), 0};
          }
          rests.push_back(rest);
        }
        // An alternation of the rests, filled once they are factored in turn.
        Node alternation;
        alternation.kind = Node::Kind::kAlt;
        alternation.nullable = std::any_of(rests.begin(), rests.end(), [&](const Slice& r) {
          for (size_t k = 0; k < Size(r); ++k) {
            if (!tree_.nodes[Item(r, k)].nullable) return false;
          }
          return true;
        });
        cat.push_back(tree_.Add(std::move(alternation)));
        pending_.emplace_back(cat.back(), std::move(rests));
        out.push_back(tree_.AddList(Node::Kind::kCat, std::move(cat)));
        i = end;
        continue;
      }
      if (!IsClass(alternatives[i])) {
        out.push_back(Materialize(alternatives[i++]));
        continue;
      }
      RuneSet merged;
      for (end = i; end < n && IsClass(alternatives[end]); ++end) {
        // A class that begins a run of alternatives alike is left to that run.
        if (end > i && end + 1 < n && Share(alternatives[end], alternatives[end + 1], 0)) break;
        for (const RuneRange& r : *tree_.classes[tree_.nodes[Item(alternatives[end], 0)].cls])
          merged.Add(r.lo, r.hi);
      }
      out.push_back(end == i + 1 ? Item(alternatives[i], 0) : tree_.AddClass(&merged));
      i = end;
    }
    return out;
  }

  Tree& tree_;
  // Alternations made of the rests of runs, with the rests still to be factored.
  std::vector<std::pair<NodeId, std::vector<Slice>>> pending_;
};

// ---------------------------------------------------------------------------------------------
// Parser

struct Flags {
  bool fold = false;
  bool dot_nl = false;
  bool multi_line = false;
  bool ungreedy = false;
};

constexpr RuneRange kDigit[] = {{'0', '9'}};
constexpr RuneRange kSpace[] = {{'\t', '\n'}, {'\f', '\r'}, {' ', ' '}};
constexpr RuneRange kWord[] = {{'0', '9'}, {'A', 'Z'}, {'_', '_'}, {'a', 'z'}};

struct NamedGroup {
  std::string_view name;
  std::vector<RuneRange> ranges;
};

const std::vector<NamedGroup>& PosixGroups() {
  static const std::vector<NamedGroup> groups = {
      {"alnum", {{'0', '9'}, {'A', 'Z'}, {'a', 'z'}}},
      {"alpha", {{'A', 'Z'}, {'a', 'z'}}},
      {"ascii", {{0, 0x7f}}},
      {"blank", {{'\t', '\t'}, {' ', ' '}}},
      {"cntrl", {{0, 0x1f}, {0x7f, 0x7f}}},
      {"digit", {{'0', '9'}}},
      {"graph", {{'!', '~'}}},
      {"lower", {{'a', 'z'}}},
      {"print", {{' ', '~'}}},
      {"punct", {{'!', '/'}, {':', '@'}, {'[', '`'}, {'{', '~'}}},
      {"space", {{'\t', '\r'}, {' ', ' '}}},
      {"upper", {{'A', 'Z'}}},
      {"word", {{'0', '9'}, {'A', 'Z'}, {'a', 'z'}, {'_', '_'}}},
      {"xdigit", {{'0', '9'}, {'A', 'F'}, {'a', 'f'}}},
  };
  return groups;
}

// Adds a range the pattern names, folded when case is ignored.
void AddRange(RuneSet* set, Rune lo, Rune hi, const Flags& flags) {
  if (flags.fold)
    CaseOrbits::Get().AddFolded(set, lo, hi);
  else
    set->Add(lo, hi);
}

// Adds a named group (\d, [:alpha:], \pL, ...) or its negation. A negated group is folded first
// and negated after, so that \W with case ignored excludes the Kelvin sign as \w includes it.
template <typename Ranges>
void AddGroup(RuneSet* set, const Ranges& ranges, bool negated, const Flags& flags) {
  RuneSet group;
  for (const RuneRange& r : ranges) AddRange(&group, r.lo, r.hi, flags);
  if (negated) group.Negate();
  set->AddSet(group);
}

// Decodes one UTF-8 character of the pattern; false for an invalid sequence.
bool DecodeRune(std::string_view s, size_t* i, Rune* rune) {
  unsigned char c = static_cast<unsigned char>(s[*i]);
  int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
  if (len == 0 || *i + len > s.size()) return false;
  Rune r = len == 1 ? c : c & (0x7f >> len);
  for (int k = 1; k < len; ++k) {
    unsigned char d = static_cast<unsigned char>(s[*i + k]);
    if ((d & 0xc0) != 0x80) return false;
    r = (r << 6) | (d & 0x3f);
  }
  static constexpr Rune kMin[] = {0, 0, 0x80, 0x800, 0x10000};
  if (r < kMin[len] || r > kMaxRune) return false;
  *i += len;
  *rune = r;
  return true;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsOctal(char c) { return c >= '0' && c <= '7'; }

bool IsAsciiAlnum(char c) { return IsDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Reads the pattern left to right, as RE2 does, keeping the groups that are still open on a
// stack: a group's alternatives so far, the items of the one being read, and the flags in force
// ((?i) changes them for the rest of its group, across '|' too). A repetition applies to the
// last item read, which after a flag group or an empty \Q\E is the item before it, as in RE2.
class Parser {
 public:
  Parser(std::string_view pattern, bool case_sensitive, Tree* tree) : s_(pattern), tree_(tree) {
    Flags flags;
    flags.fold = !case_sensitive;
    groups_.push_back(Group{flags, {}, {}});
  }

  bool Parse() {
    while (!AtEnd()) {
      if (!ParseNext()) return false;
    }
    if (groups_.size() != 1) return false;
    tree_->root = EndGroup();
    return true;
  }

 private:
  struct Group {
    Flags flags;
    std::vector<NodeId> alternatives;
    std::vector<NodeId> items;
  };

  bool AtEnd() const { return i_ >= s_.size(); }
  char Peek(size_t ahead = 0) const { return i_ + ahead < s_.size() ? s_[i_ + ahead] : '\0'; }
  bool HasAhead(size_t ahead) const { return i_ + ahead < s_.size(); }
  Group& Top() { return groups_.back(); }
  const Flags& flags() { return Top().flags; }
  void Push(NodeId node) { Top().items.push_back(node); }
  void PushLiteral(Rune r) {
    RuneSet set;
    AddRange(&set, r, r, flags());
    Push(tree_->AddClass(&set));
  }

  // One item, operator or group bracket.
  bool ParseNext() {
    switch (Peek()) {
      case '(': return OpenGroup();
      case ')': {
        if (groups_.size() < 2) return false;
        ++i_;
        const NodeId group = EndGroup();
        groups_.pop_back();
        Push(group);
        return true;
      }
      case '|':
        ++i_;
        EndAlternative();
        return true;
      case '*':
      case '+':
      case '?': {
        const char op = Peek();
        ++i_;
        return Repeat(op == '+' ? 1 : 0, op == '?' ? 1 : -1);
      }
      case '{': {
        int min = 0, max = 0;
        if (!MaybeParseCount(&min, &max)) {
          ++i_;
          PushLiteral('{');
          return true;
        }
        return Repeat(min, max);
      }
      case '[': return ParseClass();
      case '.': {
        ++i_;
        RuneSet set;
        if (flags().dot_nl) {
          set.Add(0, kMaxRune);
        } else {
          set.Add(0, '\n' - 1);
          set.Add('\n' + 1, kMaxRune);
        }
        Push(tree_->AddClass(&set));
        return true;
      }
      case '^':
        ++i_;
        Push(tree_->AddEmptyWidth(flags().multi_line ? RegexProgram::kBeginLine
                                                     : RegexProgram::kBeginText));
        return true;
      case '$':
        ++i_;
        Push(tree_->AddEmptyWidth(flags().multi_line ? RegexProgram::kEndLine
                                                     : RegexProgram::kEndText));
        return true;
      case '\\': return ParseBackslash();
      default: {
        Rune r;
        if (!DecodeRune(s_, &i_, &r)) return false;
        PushLiteral(r);
        return true;
      }
    }
  }

  // At '(': a group, a named group (nothing is captured, so the name does not matter), a group
  // with flags, or flags alone for the rest of the enclosing group.
  bool OpenGroup() {
    if (Peek(1) != '?') {
      ++i_;
      groups_.push_back(Group{flags(), {}, {}});
      return true;
    }
    if (Peek(2) == 'P' && Peek(3) == '<') {
      const size_t close = s_.find('>', i_ + 4);
      if (close == std::string_view::npos) return false;
      i_ = close + 1;
      groups_.push_back(Group{flags(), {}, {}});
      return true;
    }
    Flags changed = flags();
    bool negate = false;
    for (size_t j = i_ + 2; j < s_.size(); ++j) {
      const bool value = !negate;
      switch (s_[j]) {
        case 'i': changed.fold = value; break;
        case 's': changed.dot_nl = value; break;
        case 'm': changed.multi_line = value; break;
        case 'U': changed.ungreedy = value; break;
        case '-':
          if (negate) return false;
          negate = true;
          break;
        case ':':
          i_ = j + 1;
          groups_.push_back(Group{changed, {}, {}});
          return true;
        case ')':
          i_ = j + 1;
          Top().flags = changed;
          return true;
        default: return false;
      }
    }
    return false;
  }

  void EndAlternative() {
    Group& group = Top();
    group.alternatives.push_back(tree_->AddList(Node::Kind::kCat, std::move(group.items)));
    group.items.clear();
  }

  // The top group as one node.
  NodeId EndGroup() {
    EndAlternative();
    std::vector<NodeId> alternatives = std::move(Top().alternatives);
    Top().alternatives.clear();
    Factoring(tree_).Run(&alternatives);
    return tree_->AddList(Node::Kind::kAlt, std::move(alternatives));
  }

  // After an operator (already read), with an optional '?' that makes it lazy: the last item
  // repeated. RE2 rejects an operator with nothing before it and counts above 1000.
  bool Repeat(int min, int max) {
    bool lazy = false;
    if (Peek() == '?' && !AtEnd()) {
      lazy = true;
      ++i_;
    }
    std::vector<NodeId>& items = Top().items;
    if (items.empty() || min > kMaxRepeat || max > kMaxRepeat || (max != -1 && max < min))
      return false;
    items.back() = tree_->AddRepeat(items.back(), min, max, lazy == flags().ungreedy);
    return true;
  }

  // {n}, {n,} or {n,m} at '{'; false when the text is not a count, and the '{' is then a
  // literal, as in RE2.
  bool MaybeParseCount(int* min, int* max) {
    size_t j = i_ + 1;
    if (!ParseInteger(&j, min) || j >= s_.size()) return false;
    if (s_[j] == ',') {
      ++j;
      if (j >= s_.size()) return false;
      if (s_[j] == '}') *max = -1;
      else if (!ParseInteger(&j, max)) return false;
    } else {
      *max = *min;
    }
    if (j >= s_.size() || s_[j] != '}') return false;
    i_ = j + 1;
    return true;
  }

  // RE2's integer: no leading zero, and at most nine digits before it gives up.
  bool ParseInteger(size_t* j, int* value) const {
    if (*j >= s_.size() || !IsDigit(s_[*j])) return false;
    if (s_[*j] == '0' && *j + 1 < s_.size() && IsDigit(s_[*j + 1])) return false;
    int n = 0;
    for (; *j < s_.size() && IsDigit(s_[*j]); ++*j) {
      if (n >= 100000000) return false;
      n = n * 10 + (s_[*j] - '0');
    }
    *value = n;
    return true;
  }

  bool ParseBackslash() {
    if (!HasAhead(1)) return false;
    const char e = Peek(1);
    switch (e) {
      case 'b':
      case 'B':
      case 'A':
      case 'z':
        i_ += 2;
        Push(tree_->AddEmptyWidth(e == 'b'   ? RegexProgram::kWordBoundary
                                  : e == 'B' ? RegexProgram::kNotWordBoundary
                                  : e == 'A' ? RegexProgram::kBeginText
                                             : RegexProgram::kEndText));
        return true;
      case 'C':
        i_ += 2;
        Push(tree_->AddAnyByte());
        return true;
      case 'Q':
        // Literal text up to \E or the end of the pattern, one item per character.
        for (i_ += 2; !AtEnd();) {
          if (Peek() == '\\' && Peek(1) == 'E') {
            i_ += 2;
            break;
          }
          Rune r;
          if (!DecodeRune(s_, &i_, &r)) return false;
          PushLiteral(r);
        }
        return true;
      default:
        break;
    }
    RuneSet set;
    if (e == 'p' || e == 'P') {
      if (!ParseUnicodeGroup(&set)) return false;
      Push(tree_->AddClass(&set));
      return true;
    }
    if (MaybeParsePerlGroup(&set)) {
      Push(tree_->AddClass(&set));
      return true;
    }
    Rune r;
    if (!ParseEscape(&r)) return false;
    PushLiteral(r);
    return true;
  }

  // \pL, \p{Name}, \p{^Name} and the \P forms, at '\\'.
  bool ParseUnicodeGroup(RuneSet* set) {
    bool negated = Peek(1) == 'P';
    i_ += 2;
    if (AtEnd()) return false;
    std::string_view name;
    if (Peek() == '{') {
      const size_t close = s_.find('}', i_);
      if (close == std::string_view::npos) return false;
      name = s_.substr(i_ + 1, close - i_ - 1);
      i_ = close + 1;
    } else {
      const size_t start = i_;
      Rune r;
      if (!DecodeRune(s_, &i_, &r)) return false;
      name = s_.substr(start, i_ - start);
    }
    if (!name.empty() && name[0] == '^') {
      negated = !negated;
      name.remove_prefix(1);
    }
    const std::vector<RuneRange>* group = UnicodeGroup(name);
    if (!group) return false;
    AddGroup(set, *group, negated, flags());
    return true;
  }

  // \d \s \w and their negations.
  bool MaybeParsePerlGroup(RuneSet* set) {
    if (Peek() != '\\') return false;
    const char g = Peek(1);
    const bool negated = g == 'D' || g == 'S' || g == 'W';
    switch (g | 0x20) {
      case 'd': AddGroup(set, kDigit, negated, flags()); break;
      case 's': AddGroup(set, kSpace, negated, flags()); break;
      case 'w': AddGroup(set, kWord, negated, flags()); break;
      default:
        return false;
    }
    i_ += 2;
    return true;
  }

  // A single-character escape at '\\': control escapes, octal \0, \12 and \123 (a lone \1 to \7
  // would be a back-reference, which RE2 rejects), \xHH, \x{H...}, escaped punctuation.
  bool ParseEscape(Rune* r) {
    if (!HasAhead(1)) return false;
    const char c = s_[i_ + 1];
    i_ += 2;
    switch (c) {
      case 'a': *r = 7; return true;
      case 'f': *r = '\f'; return true;
      case 'n': *r = '\n'; return true;
      case 'r': *r = '\r'; return true;
      case 't': *r = '\t'; return true;
      case 'v': *r = '\v'; return true;
      case '1':
      case '2':
      case '3':
      case '4':
      case '5':
      case '6':
      case '7':
        if (AtEnd() || !IsOctal(Peek())) return false;
        [[fallthrough]];
      case '0':
        *r = static_cast<Rune>(c - '0');
        for (int more = 0; more < 2 && !AtEnd() && IsOctal(Peek()); ++more, ++i_)
          *r = *r * 8 + static_cast<Rune>(Peek() - '0');
        return true;
      case 'x': {
        if (Peek() == '{' && !AtEnd()) {
          Rune value = 0;
          size_t digits = 0;
          for (++i_; !AtEnd() && HexValue(Peek()) >= 0; ++i_, ++digits) {
            value = value * 16 + HexValue(Peek());
            if (value > kMaxRune) return false;
          }
          if (digits == 0 || Peek() != '}' || AtEnd()) return false;
          ++i_;
          *r = value;
          return true;
        }
        if (!HasAhead(1)) return false;
        const int hi = HexValue(Peek()), lo = HexValue(Peek(1));
        if (hi < 0 || lo < 0) return false;
        i_ += 2;
        *r = static_cast<Rune>(hi * 16 + lo);
        return true;
      }
      default:
        if (static_cast<unsigned char>(c) < 0x80 && !IsAsciiAlnum(c)) {
          *r = static_cast<unsigned char>(c);
          return true;
        }
        return false;
    }
  }

  bool ParseClass() {
    ++i_;
    bool negated = false;
    if (Peek() == '^' && !AtEnd()) {
      negated = true;
      ++i_;
    }
    RuneSet set;
    bool first = true;
    for (;;) {
      if (AtEnd()) return false;
      if (Peek() == ']' && !first) {
        ++i_;
        break;
      }
      first = false;
      if (Peek() == '[' && Peek(1) == ':') {
        const size_t close = s_.find(":]", i_ + 2);
        if (close != std::string_view::npos) {
          std::string_view name = s_.substr(i_ + 2, close - i_ - 2);
          const bool group_negated = !name.empty() && name[0] == '^';
          if (group_negated) name.remove_prefix(1);
          const auto& groups = PosixGroups();
          auto it = std::find_if(groups.begin(), groups.end(),
                                 [&](const NamedGroup& g) { return g.name == name; });
          if (it == groups.end()) return false;
          AddGroup(&set, it->ranges, group_negated, flags());
          i_ = close + 2;
          continue;
        }
      }
      if (Peek() == '\\' && (Peek(1) == 'p' || Peek(1) == 'P')) {
        if (!ParseUnicodeGroup(&set)) return false;
        continue;
      }
      if (MaybeParsePerlGroup(&set)) continue;
      Rune lo, hi;
      if (!ParseClassChar(&lo)) return false;
      hi = lo;
      if (Peek() == '-' && i_ + 1 < s_.size() && s_[i_ + 1] != ']') {
        ++i_;
        if (!ParseClassChar(&hi) || hi < lo) return false;
      }
      AddRange(&set, lo, hi, flags());
    }
    if (negated) set.Negate();
    Push(tree_->AddClass(&set));
    return true;
  }

  bool ParseClassChar(Rune* r) {
    if (AtEnd()) return false;
    if (Peek() == '\\') return ParseEscape(r);
    return DecodeRune(s_, &i_, r);
  }

  std::string_view s_;
  size_t i_ = 0;
  Tree* tree_;
  std::vector<Group> groups_;
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// Compiler

// Builds the instructions back to front: each part is compiled knowing where it continues, so
// loops are closed without patch lists. Instruction 0 is a failure that table entries use for
// "no match".
class RegexCompiler {
 public:
  RegexCompiler(RegexProgram* prog, const Tree& tree) : prog_(prog), tree_(tree) {}

  bool Compile() {
    New(Op::kFail);
    const uint32_t match = New(Op::kMatch);
    prog_->start_ = Emit(tree_.root, match);
    return !overflow_;
  }

 private:
  using Op = RegexProgram::Op;
  // A UTF-8 byte sequence as one byte range per position.
  using Sequence = std::vector<std::pair<uint8_t, uint8_t>>;

  // A node being compiled: it continues at `next`; `stage` counts the sub-nodes compiled for it
  // so far, and `part` holds what it has built of itself meanwhile.
  struct Step {
    NodeId node;
    uint32_t next;
    uint32_t stage = 0;
    uint32_t part = 0;
  };

  // Where a class was compiled first, so that each later copy (the class of x{1000}) is the same
  // instructions moved, not a trie built again.
  struct CompiledClass {
    uint32_t first;  // its instructions: [first, end)
    uint32_t end;
    uint32_t entry;
    uint32_t next;  // where that copy continues
  };

  uint32_t New(Op op, uint32_t out = 0, uint32_t arg = 0) {
    if (prog_->insts_.size() + prog_->targets_.size() >= RegexProgram::kMaxSize) {
      overflow_ = true;
      return 0;
    }
    RegexProgram::Inst inst;
    inst.op = op;
    inst.out = out;
    inst.arg = arg;
    prog_->insts_.push_back(inst);
    return static_cast<uint32_t>(prog_->insts_.size() - 1);
  }

  uint32_t Split(uint32_t preferred, uint32_t other) {
    return New(Op::kSplit, preferred, other);
  }

  // A loop instruction whose targets are set once the body is compiled.
  void SetSplit(uint32_t id, uint32_t body, uint32_t next, bool greedy) {
    if (overflow_) return;
    prog_->insts_[id].out = greedy ? body : next;
    prog_->insts_[id].arg = greedy ? next : body;
  }

  // Compiles the tree under `root` to continue at `next` and returns its entry, with a stack of
  // steps in place of recursion. A step either ends, leaving its entry in `result` for the step
  // below it, or asks for one of its sub-nodes, after which it runs again at its next stage with
  // that sub-node's entry in `result`.
  uint32_t Emit(NodeId root, uint32_t next) {
    std::vector<Step> stack = {{root, next}};
    uint32_t result = 0;
    while (!stack.empty() && !overflow_) {
      Step& step = stack.back();
      const Node& n = tree_.nodes[step.node];
      bool ended = true;
      uint32_t sub_next = 0;
      switch (n.kind) {
        case Node::Kind::kEmpty: result = step.next; break;
        case Node::Kind::kEmptyWidth:
          result = New(Op::kEmptyWidth, step.next);
          if (!overflow_) prog_->insts_[result].empty = n.empty;
          break;
        case Node::Kind::kClass: result = EmitClass(n.cls, step.next); break;
        case Node::Kind::kAnyByte:
          result = New(Op::kByteRange, step.next);
          if (!overflow_) prog_->insts_[result].hi = 0xff;
          break;
        case Node::Kind::kCat:
          // Last item first, each continuing at the one after it.
          step.part = step.stage == 0 ? step.next : result;
          ended = step.stage == n.subs.size();
          sub_next = step.part;
          if (ended) result = step.part;
          break;
        case Node::Kind::kAlt:
          // Last alternative first, each preferred to the ones after it.
          if (step.stage > 0) step.part = step.stage == 1 ? result : Split(result, step.part);
          ended = step.stage == n.subs.size();
          sub_next = step.next;
          if (ended) result = step.part;
          break;
        case Node::Kind::kRepeat: ended = RepeatStage(n, &step, &result, &sub_next); break;
      }
      if (ended) {
        stack.pop_back();
        continue;
      }
      const NodeId sub =
          n.kind == Node::Kind::kRepeat ? n.subs[0] : n.subs[n.subs.size() - 1 - step.stage];
      ++step.stage;
      stack.push_back({sub, sub_next});
    }
    return overflow_ ? 0 : result;
  }

  // One stage of x{min,max} (x*, x+ and x? included), as RE2 expands it: x{2,} is xx+, x{2,4} is
  // xx(x(x)?)?, x{0} the empty string; a star whose x can match the empty string is (x+)?, since
  // a loop that can go round without reading would rank its exits otherwise than RE2's. Copies
  // are compiled last first. True when the repeat is complete, with its entry in `result`;
  // otherwise `sub_next` is where the next copy of x continues.
  bool RepeatStage(const Node& n, Step* step, uint32_t* result, uint32_t* sub_next) {
    const uint32_t next = step->next;
    const uint32_t stage = step->stage;
    const int min = n.min;
    if (n.max == -1) {
      if (stage == 0) {
        step->part = New(Op::kSplit);  // the loop
        *sub_next = step->part;
        return false;
      }
      if (stage == 1) {
        const uint32_t loop = step->part;
        SetSplit(loop, *result, next, n.greedy);
        if (min == 0) {
          if (!tree_.nodes[n.subs[0]].nullable) {
            *result = loop;
          } else {
            const uint32_t plus = *result;
            *result = n.greedy ? Split(plus, next) : Split(next, plus);
          }
          return true;
        }
      }
      step->part = *result;
      *sub_next = step->part;
      return stage == static_cast<uint32_t>(min);
    }
    const uint32_t optional = static_cast<uint32_t>(n.max - min);
    if (stage == 0) step->part = next;
    else if (stage <= optional) step->part = n.greedy ? Split(*result, next) : Split(next, *result);
    else step->part = *result;
    *sub_next = step->part;
    if (stage == optional + static_cast<uint32_t>(min)) {
      *result = step->part;
      return true;
    }
    return false;
  }

  uint32_t EmitClass(uint32_t cls, uint32_t next) {
    auto known = classes_.find(cls);
    if (known != classes_.end()) return CopyClass(known->second, next);
    CompiledClass compiled;
    compiled.first = static_cast<uint32_t>(prog_->insts_.size());
    compiled.next = next;
    compiled.entry = BuildClass(*tree_.classes[cls], next);
    compiled.end = static_cast<uint32_t>(prog_->insts_.size());
    if (!overflow_) classes_.emplace(cls, compiled);
    return compiled.entry;
  }

  // The instructions of `compiled` once more, continuing at `next`.
  uint32_t CopyClass(const CompiledClass& compiled, uint32_t next) {
    const uint32_t delta = static_cast<uint32_t>(prog_->insts_.size()) - compiled.first;
    auto moved = [&](uint32_t target) {
      if (target == compiled.next) return next;
      return target >= compiled.first && target < compiled.end ? target + delta : target;
    };
    for (uint32_t i = compiled.first; i < compiled.end && !overflow_; ++i) {
      RegexProgram::Inst inst = prog_->insts_[i];
      if (inst.op == Op::kByteTable) {
        const uint32_t targets = static_cast<uint32_t>(prog_->targets_.size());
        for (uint32_t k = 0; k < inst.lo; ++k) {
          const uint32_t target = moved(prog_->targets_[inst.out + k]);
          prog_->targets_.push_back(target);
        }
        inst.out = targets;
      } else if (inst.op != Op::kFail) {
        inst.out = moved(inst.out);
      }
      const uint32_t id = New(inst.op);
      if (!overflow_) prog_->insts_[id] = inst;
    }
    return overflow_ ? 0 : moved(compiled.entry);
  }

  // A class becomes a trie over its byte sequences, whose equal tails are shared; each node
  // reads one byte, so a thread of the search is in at most one place of a class at a time.
  uint32_t BuildClass(const std::vector<RuneRange>& ranges, uint32_t next) {
    if (ranges.empty()) return New(Op::kFail);
    std::vector<Sequence> sequences;
    for (const RuneRange& r : ranges) AddSequences(r.lo, r.hi, &sequences);
    std::map<std::vector<Sequence>, uint32_t> nodes;
    return EmitTrieNode(sequences, next, &nodes);
  }

  // The byte sequences of lo-hi, split as RE2 splits them: by encoded length, then into runs
  // that share their leading bytes, so each run is one byte range per position. Surrogates are
  // encoded like any other code point, as RE2 does.
  static void AddSequences(Rune lo, Rune hi, std::vector<Sequence>* out) {
    if (lo > hi) return;
    // RE2 reads all of 80-10FFFF loosely: any lead byte C2-F4 and its continuation bytes, so
    // overlong forms after E0 and F0 and code points past 10FFFF after F4 match too.
    if (lo == 0x80 && hi == kMaxRune) {
      out->push_back({{0xc2, 0xdf}, {0x80, 0xbf}});
      out->push_back({{0xe0, 0xef}, {0x80, 0xbf}, {0x80, 0xbf}});
      out->push_back({{0xf0, 0xf4}, {0x80, 0xbf}, {0x80, 0xbf}, {0x80, 0xbf}});
      return;
    }
    for (Rune max : {Rune{0x7f}, Rune{0x7ff}, Rune{0xffff}}) {
      if (lo <= max && max < hi) {
        AddSequences(lo, max, out);
        AddSequences(max + 1, hi, out);
        return;
      }
    }
    if (hi < 0x80) {
      out->push_back({{static_cast<uint8_t>(lo), static_cast<uint8_t>(hi)}});
      return;
    }
    for (int i = 1; i < 4; ++i) {
      Rune m = (Rune{1} << (6 * i)) - 1;
      if ((lo & ~m) != (hi & ~m)) {
        if ((lo & m) != 0) {
          AddSequences(lo, lo | m, out);
          AddSequences((lo | m) + 1, hi, out);
          return;
        }
        if ((hi & m) != m) {
          AddSequences(lo, (hi & ~m) - 1, out);
          AddSequences(hi & ~m, hi, out);
          return;
        }
      }
    }
    char a[4], b[4];
    int len = EncodeUtf8(lo, a);
    EncodeUtf8(hi, b);
    Sequence seq;
    for (int k = 0; k < len; ++k)
      seq.emplace_back(static_cast<uint8_t>(a[k]), static_cast<uint8_t>(b[k]));
    out->push_back(std::move(seq));
  }

  uint32_t EmitTrieNode(const std::vector<Sequence>& sequences, uint32_t next,
                        std::map<std::vector<Sequence>, uint32_t>* nodes) {
    auto known = nodes->find(sequences);
    if (known != nodes->end()) return known->second;
    std::vector<int> cuts = {0, 256};
    for (const Sequence& s : sequences) {
      cuts.push_back(s[0].first);
      cuts.push_back(s[0].second + 1);
    }
    std::sort(cuts.begin(), cuts.end());
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
    struct Run {
      int lo, hi;
      uint32_t target;
    };
    std::vector<Run> runs;
    for (size_t c = 0; c + 1 < cuts.size() && !overflow_; ++c) {
      const int lo = cuts[c], hi = cuts[c + 1] - 1;
      std::vector<Sequence> tails;
      bool ends = false;
      for (const Sequence& s : sequences) {
        if (s[0].first > lo || lo > s[0].second) continue;
        if (s.size() == 1)
          ends = true;
        else
          tails.emplace_back(s.begin() + 1, s.end());
      }
      if (!ends && tails.empty()) continue;
      std::sort(tails.begin(), tails.end());
      uint32_t target = ends ? next : EmitTrieNode(tails, next, nodes);
      if (!runs.empty() && runs.back().hi + 1 == lo && runs.back().target == target)
        runs.back().hi = hi;
      else
        runs.push_back({lo, hi, target});
    }
    if (overflow_) return 0;
    uint32_t id;
    const bool one_target = std::all_of(runs.begin(), runs.end(), [&](const Run& r) {
      return r.target == runs[0].target;
    });
    if (runs.size() == 1) {
      id = New(Op::kByteRange, runs[0].target);
      if (!overflow_) {
        prog_->insts_[id].lo = static_cast<uint8_t>(runs[0].lo);
        prog_->insts_[id].hi = static_cast<uint8_t>(runs[0].hi);
      }
    } else if (one_target) {
      std::array<uint64_t, 4> set{};
      for (const Run& r : runs) {
        for (int b = r.lo; b <= r.hi; ++b) set[b >> 6] |= uint64_t{1} << (b & 63);
      }
      id = New(Op::kByteSet, runs[0].target, Shared(set, &prog_->sets_, &set_index_));
    } else {
      // A trie node has one target per lead or continuation byte at most, so far fewer than 255.
      std::array<uint8_t, 256> map{};
      std::vector<uint32_t> targets;
      for (const Run& r : runs) {
        auto it = std::find(targets.begin(), targets.end(), r.target);
        if (it == targets.end()) it = targets.insert(it, r.target);
        for (int b = r.lo; b <= r.hi; ++b) map[b] = static_cast<uint8_t>(it - targets.begin() + 1);
      }
      id = New(Op::kByteTable, static_cast<uint32_t>(prog_->targets_.size()),
               Shared(map, &prog_->maps_, &map_index_));
      if (!overflow_) {
        prog_->insts_[id].lo = static_cast<uint8_t>(targets.size());
        prog_->targets_.insert(prog_->targets_.end(), targets.begin(), targets.end());
      }
    }
    nodes->emplace(sequences, id);
    return id;
  }

  // The index of `value` in `values`, added when it is not there yet.
  template <typename Value>
  static uint32_t Shared(const Value& value, std::vector<Value>* values,
                         std::map<Value, uint32_t>* index) {
    auto [it, added] = index->emplace(value, static_cast<uint32_t>(values->size()));
    if (added) values->push_back(value);
    return it->second;
  }

  RegexProgram* prog_;
  const Tree& tree_;
  std::map<uint32_t, CompiledClass> classes_;
  std::map<std::array<uint64_t, 4>, uint32_t> set_index_;
  std::map<std::array<uint8_t, 256>, uint32_t> map_index_;
  bool overflow_ = false;
};

std::unique_ptr<const RegexProgram> RegexProgram::Compile(std::string_view pattern,
                                                          bool case_sensitive) {
  Tree tree;
  tree.nodes.reserve(pattern.size() + 1);
  if (!Parser(pattern, case_sensitive, &tree).Parse()) return nullptr;
  std::unique_ptr<RegexProgram> prog(new RegexProgram());
  if (!RegexCompiler(prog.get(), tree).Compile()) return nullptr;
  return prog;
}

uint8_t RegexProgram::EmptyFlagsAt(const char* text, size_t size, size_t pos) {
  auto is_word = [](unsigned char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
           c == '_';
  };
  uint8_t flags = 0;
  bool word_before = false, word_after = false;
  if (pos == 0) {
    flags |= kBeginText | kBeginLine;
  } else {
    unsigned char before = static_cast<unsigned char>(text[pos - 1]);
    if (before == '\n') flags |= kBeginLine;
    word_before = is_word(before);
  }
  if (pos >= size) {
    flags |= kEndText | kEndLine;
  } else {
    unsigned char after = static_cast<unsigned char>(text[pos]);
    if (after == '\n') flags |= kEndLine;
    word_after = is_word(after);
  }
  flags |= word_before != word_after ? kWordBoundary : kNotWordBoundary;
  return flags;
}

}  // namespace base
