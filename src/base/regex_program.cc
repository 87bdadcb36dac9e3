// The parser of the supported syntax and the compiler to byte-level instructions.
//
// Contents:
//   code point sets and case folding   RuneSet, CaseOrbits
//   syntax tree and parser             Node, Parser
//   compiler                           RegexCompiler (classes to UTF-8 byte tries)
//
// Every choice that decides which text a pattern matches, or in which order of preference,
// follows RE2 (so the two agree match for match): a star whose operand can match the empty
// string is compiled as (x+)?, a counted repeat x{2,4} as xx(x(x)?)?, and a class is folded item
// by item before it is negated.
#include "base/regex_program.h"

#include <glib.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <utility>

namespace base {
namespace {

using Rune = uint32_t;
constexpr Rune kMaxRune = 0x10FFFF;
// Deeper nesting is left to RE2, so that parsing and compiling never recurse far.
constexpr int kMaxDepth = 200;
// Counts above this are left to RE2 (which allows 1000).
constexpr int kMaxRepeatDigits = 4;

struct RuneRange {
  Rune lo;
  Rune hi;
};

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
// Syntax tree and parser

struct Node {
  enum class Kind { kEmpty, kClass, kEmptyWidth, kCat, kAlt, kStar, kPlus, kQuest, kRepeat };
  Kind kind = Kind::kEmpty;
  bool greedy = true;
  int min = 0;
  int max = 0;  // kRepeat: -1 for no upper bound
  uint8_t empty = 0;
  std::vector<RuneRange> ranges;  // kClass
  std::vector<Node> subs;
};

bool Nullable(const Node& n) {
  switch (n.kind) {
    case Node::Kind::kClass:
      return false;
    case Node::Kind::kCat:
      return std::all_of(n.subs.begin(), n.subs.end(), Nullable);
    case Node::Kind::kAlt:
      return std::any_of(n.subs.begin(), n.subs.end(), Nullable);
    case Node::Kind::kPlus:
      return Nullable(n.subs[0]);
    case Node::Kind::kRepeat:
      return n.min == 0 || Nullable(n.subs[0]);
    default:
      return true;
  }
}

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

// Adds a named group (\d, [:alpha:], ...) or its negation. A negated group is folded first and
// negated after, so that \W with case ignored excludes the Kelvin sign as \w includes it.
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

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool IsAsciiAlnum(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

class Parser {
 public:
  Parser(std::string_view pattern, bool case_sensitive) : s_(pattern) {
    flags_.fold = !case_sensitive;
  }

  bool Parse(Node* out) {
    Flags flags = flags_;
    return ParseAlternation(out, &flags, 0) && i_ == s_.size();
  }

 private:
  bool AtEnd() const { return i_ >= s_.size(); }
  char Peek(size_t ahead = 0) const { return i_ + ahead < s_.size() ? s_[i_ + ahead] : '\0'; }

  // Alternatives up to the end of the pattern or the group's ')'. A flag group such as (?i)
  // changes `flags` for the rest of the enclosing group, across '|' as in RE2.
  bool ParseAlternation(Node* out, Flags* flags, int depth) {
    if (depth > kMaxDepth) return false;
    Node alt;
    alt.kind = Node::Kind::kAlt;
    for (;;) {
      Node concat;
      if (!ParseConcatenation(&concat, flags, depth)) return false;
      alt.subs.push_back(std::move(concat));
      if (Peek() != '|' || AtEnd()) break;
      ++i_;
    }
    *out = alt.subs.size() == 1 ? std::move(alt.subs[0]) : std::move(alt);
    return true;
  }

  bool ParseConcatenation(Node* out, Flags* flags, int depth) {
    Node cat;
    cat.kind = Node::Kind::kCat;
    while (!AtEnd() && Peek() != '|' && Peek() != ')') {
      if (Peek() == '(' && Peek(1) == '?') {
        bool flags_only = false;
        if (!MaybeParseFlagGroup(flags, &flags_only)) return false;
        if (flags_only) {
          // A repetition after a flag group repeats the atom before the group, as in RE2.
          if (!cat.subs.empty() && !AtEnd() && std::string_view("*+?{").find(Peek()) !=
                                                   std::string_view::npos) {
            Node::Kind last = cat.subs.back().kind;
            if (last == Node::Kind::kStar || last == Node::Kind::kPlus ||
                last == Node::Kind::kQuest || last == Node::Kind::kRepeat)
              return false;
            if (!ParseRepetition(&cat.subs.back(), *flags)) return false;
          }
          continue;
        }
      }
      Node atom;
      if (!ParseAtom(&atom, flags, depth)) return false;
      if (!ParseRepetition(&atom, *flags)) return false;
      cat.subs.push_back(std::move(atom));
    }
    if (cat.subs.empty())
      *out = Node();
    else if (cat.subs.size() == 1)
      *out = std::move(cat.subs[0]);
    else
      *out = std::move(cat);
    return true;
  }

  // At "(?": a group of flags alone, "(?i-s)", changes `flags` and sets `flags_only`; a group
  // with flags and a body, "(?i:...)" or "(?:...)", is left for ParseAtom. Named groups and
  // anything else are outside the subset.
  bool MaybeParseFlagGroup(Flags* flags, bool* flags_only) {
    size_t j = i_ + 2;
    Flags changed = *flags;
    bool negate = false;
    for (; j < s_.size(); ++j) {
      char c = s_[j];
      bool value = !negate;
      if (c == 'i') {
        changed.fold = value;
      } else if (c == 's') {
        changed.dot_nl = value;
      } else if (c == 'm') {
        changed.multi_line = value;
      } else if (c == 'U') {
        changed.ungreedy = value;
      } else if (c == '-' && !negate) {
        negate = true;
      } else if (c == ')') {
        *flags = changed;
        *flags_only = true;
        i_ = j + 1;
        return true;
      } else if (c == ':') {
        return true;
      } else {
        return false;
      }
    }
    return false;
  }

  bool ParseAtom(Node* out, Flags* flags, int depth) {
    char c = Peek();
    switch (c) {
      case '(': {
        Flags inner = *flags;
        if (Peek(1) == '?') {
          // "(?flags:" — the flags apply inside the group only.
          size_t j = i_ + 2;
          bool negate = false;
          for (; j < s_.size() && s_[j] != ':'; ++j) {
            bool value = !negate;
            switch (s_[j]) {
              case 'i': inner.fold = value; break;
              case 's': inner.dot_nl = value; break;
              case 'm': inner.multi_line = value; break;
              case 'U': inner.ungreedy = value; break;
              case '-': negate = true; break;
              default: return false;
            }
          }
          if (j >= s_.size()) return false;
          i_ = j + 1;
        } else {
          ++i_;
        }
        if (!ParseAlternation(out, &inner, depth + 1)) return false;
        if (Peek() != ')' || AtEnd()) return false;
        ++i_;
        return true;
      }
      case '[':
        return ParseClass(out, *flags);
      case '.': {
        ++i_;
        RuneSet set;
        if (flags->dot_nl) {
          set.Add(0, kMaxRune);
        } else {
          set.Add(0, '\n' - 1);
          set.Add('\n' + 1, kMaxRune);
        }
        MakeClass(out, &set);
        return true;
      }
      case '^':
        ++i_;
        MakeEmptyWidth(out, flags->multi_line ? RegexProgram::kBeginLine
                                              : RegexProgram::kBeginText);
        return true;
      case '$':
        ++i_;
        MakeEmptyWidth(out, flags->multi_line ? RegexProgram::kEndLine
                                              : RegexProgram::kEndText);
        return true;
      case '*':
      case '+':
      case '?':
        return false;
      case '\\':
        return ParseEscapeAtom(out, *flags);
      default: {
        Rune r;
        if (!DecodeRune(s_, &i_, &r)) return false;
        MakeLiteral(out, r, *flags);
        return true;
      }
    }
  }

  bool ParseEscapeAtom(Node* out, const Flags& flags) {
    char e = Peek(1);
    switch (e) {
      case 'b':
      case 'B':
      case 'A':
      case 'z':
        i_ += 2;
        MakeEmptyWidth(out, e == 'b'   ? RegexProgram::kWordBoundary
                            : e == 'B' ? RegexProgram::kNotWordBoundary
                            : e == 'A' ? RegexProgram::kBeginText
                                       : RegexProgram::kEndText);
        return true;
      default:
        break;
    }
    RuneSet set;
    if (MaybeParsePerlGroup(&set, flags)) {
      MakeClass(out, &set);
      return true;
    }
    Rune r;
    if (!ParseEscape(&r)) return false;
    MakeLiteral(out, r, flags);
    return true;
  }

  // \d \s \w and their negations.
  bool MaybeParsePerlGroup(RuneSet* set, const Flags& flags) {
    if (Peek() != '\\') return false;
    char g = Peek(1);
    bool negated = g == 'D' || g == 'S' || g == 'W';
    switch (g | 0x20) {
      case 'd':
        AddGroup(set, kDigit, negated, flags);
        break;
      case 's':
        AddGroup(set, kSpace, negated, flags);
        break;
      case 'w':
        AddGroup(set, kWord, negated, flags);
        break;
      default:
        return false;
    }
    i_ += 2;
    return true;
  }

  // A single-character escape at '\\': control escapes, \xHH, \x{H...}, escaped punctuation.
  bool ParseEscape(Rune* r) {
    if (i_ + 1 >= s_.size()) return false;
    char c = s_[i_ + 1];
    i_ += 2;
    switch (c) {
      case 'a': *r = 7; return true;
      case 'f': *r = '\f'; return true;
      case 'n': *r = '\n'; return true;
      case 'r': *r = '\r'; return true;
      case 't': *r = '\t'; return true;
      case 'v': *r = '\v'; return true;
      case 'x': {
        if (Peek() == '{') {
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
        int hi = HexValue(Peek()), lo = HexValue(Peek(1));
        if (hi < 0 || lo < 0 || i_ + 1 >= s_.size()) return false;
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

  bool ParseClass(Node* out, const Flags& flags) {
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
        size_t close = s_.find(":]", i_ + 2);
        if (close != std::string_view::npos) {
          std::string_view name = s_.substr(i_ + 2, close - i_ - 2);
          bool group_negated = !name.empty() && name[0] == '^';
          if (group_negated) name.remove_prefix(1);
          const auto& groups = PosixGroups();
          auto it = std::find_if(groups.begin(), groups.end(),
                                 [&](const NamedGroup& g) { return g.name == name; });
          if (it == groups.end()) return false;
          AddGroup(&set, it->ranges, group_negated, flags);
          i_ = close + 2;
          continue;
        }
      }
      if (MaybeParsePerlGroup(&set, flags)) continue;
      Rune lo, hi;
      if (!ParseClassChar(&lo)) return false;
      hi = lo;
      if (Peek() == '-' && i_ + 1 < s_.size() && s_[i_ + 1] != ']') {
        ++i_;
        if (!ParseClassChar(&hi) || hi < lo) return false;
      }
      AddRange(&set, lo, hi, flags);
    }
    if (negated) set.Negate();
    MakeClass(out, &set);
    return true;
  }

  bool ParseClassChar(Rune* r) {
    if (AtEnd()) return false;
    if (Peek() == '\\') return ParseEscape(r);
    return DecodeRune(s_, &i_, r);
  }

  // A repetition operator after an atom, if any. RE2 rejects a second operator in a row, so a
  // pattern that reaches here never has one.
  bool ParseRepetition(Node* atom, const Flags& flags) {
    Node rep;
    char c = Peek();
    if (AtEnd()) return true;
    if (c == '*' || c == '+' || c == '?') {
      ++i_;
      rep.kind = c == '*' ? Node::Kind::kStar : c == '+' ? Node::Kind::kPlus : Node::Kind::kQuest;
    } else if (c == '{') {
      size_t save = i_;
      if (!MaybeParseCount(&rep.min, &rep.max)) {
        i_ = save;
        return true;  // a literal '{', read as the next atom
      }
      rep.kind = Node::Kind::kRepeat;
    } else {
      return true;
    }
    bool lazy = false;
    if (Peek() == '?' && !AtEnd()) {
      lazy = true;
      ++i_;
    }
    rep.greedy = lazy == flags.ungreedy;
    rep.subs.push_back(std::move(*atom));
    *atom = std::move(rep);
    char after = Peek();
    if (!AtEnd() && (after == '*' || after == '+' || after == '?')) return false;
    return true;
  }

  // {n}, {n,} or {n,m} at '{'; false (and the '{' is a literal) for anything else, as in RE2,
  // which also reads a count with a leading zero as literal text.
  bool MaybeParseCount(int* min, int* max) {
    ++i_;
    if (!ParseCount(min)) return false;
    *max = *min;
    if (Peek() == ',') {
      ++i_;
      *max = -1;
      if (Peek() != '}' && !ParseCount(max)) return false;
    }
    if (Peek() != '}' || AtEnd()) return false;
    ++i_;
    return true;
  }

  bool ParseCount(int* value) {
    size_t start = i_;
    *value = 0;
    while (!AtEnd() && Peek() >= '0' && Peek() <= '9') {
      *value = *value * 10 + (Peek() - '0');
      ++i_;
      if (i_ - start > static_cast<size_t>(kMaxRepeatDigits)) return false;
    }
    if (i_ == start) return false;
    return !(s_[start] == '0' && i_ - start > 1);
  }

  static void MakeClass(Node* out, RuneSet* set) {
    *out = Node();
    out->kind = Node::Kind::kClass;
    out->ranges = set->ranges();
  }

  static void MakeEmptyWidth(Node* out, uint8_t empty) {
    *out = Node();
    out->kind = Node::Kind::kEmptyWidth;
    out->empty = empty;
  }

  static void MakeLiteral(Node* out, Rune r, const Flags& flags) {
    RuneSet set;
    AddRange(&set, r, r, flags);
    MakeClass(out, &set);
  }

  std::string_view s_;
  size_t i_ = 0;
  Flags flags_;
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// Compiler

// Builds the instructions back to front: each part is compiled knowing where it continues, so
// loops are closed without patch lists. Instruction 0 is a failure that table entries use for
// "no match".
class RegexCompiler {
 public:
  explicit RegexCompiler(RegexProgram* prog) : prog_(prog) {}

  bool Compile(const Node& root) {
    New(RegexProgram::Op::kFail);
    uint32_t match = New(RegexProgram::Op::kMatch);
    prog_->start_ = Emit(root, match);
    return !overflow_;
  }

 private:
  using Op = RegexProgram::Op;
  // A UTF-8 byte sequence as one byte range per position.
  using Sequence = std::vector<std::pair<uint8_t, uint8_t>>;

  uint32_t New(Op op, uint32_t out = 0, uint32_t arg = 0) {
    if (prog_->insts_.size() >= RegexProgram::kMaxInsts) {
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

  uint32_t Emit(const Node& n, uint32_t next) {
    if (overflow_) return 0;
    switch (n.kind) {
      case Node::Kind::kEmpty:
        return next;
      case Node::Kind::kEmptyWidth: {
        uint32_t id = New(Op::kEmptyWidth, next);
        if (!overflow_) prog_->insts_[id].empty = n.empty;
        return id;
      }
      case Node::Kind::kClass:
        return EmitClass(n.ranges, next);
      case Node::Kind::kCat:
        for (auto it = n.subs.rbegin(); it != n.subs.rend(); ++it) next = Emit(*it, next);
        return next;
      case Node::Kind::kAlt: {
        uint32_t rest = Emit(n.subs.back(), next);
        for (size_t i = n.subs.size() - 1; i-- > 0;) rest = Split(Emit(n.subs[i], next), rest);
        return rest;
      }
      case Node::Kind::kQuest:
        return EmitQuest(n.subs[0], next, n.greedy);
      case Node::Kind::kStar:
        return EmitStar(n.subs[0], next, n.greedy);
      case Node::Kind::kPlus:
        return EmitPlus(n.subs[0], next, n.greedy);
      case Node::Kind::kRepeat:
        return EmitRepeat(n, next);
    }
    return 0;
  }

  uint32_t EmitQuest(const Node& sub, uint32_t next, bool greedy) {
    uint32_t body = Emit(sub, next);
    return greedy ? Split(body, next) : Split(next, body);
  }

  uint32_t EmitPlus(const Node& sub, uint32_t next, bool greedy) {
    uint32_t loop = New(Op::kSplit);
    uint32_t body = Emit(sub, loop);
    SetSplit(loop, body, next, greedy);
    return body;
  }

  uint32_t EmitStar(const Node& sub, uint32_t next, bool greedy) {
    // A loop that can go round without reading would rank its exits wrongly; RE2 turns it
    // round as (x+)?, and so do we, so that the preferred match is RE2's.
    if (Nullable(sub)) {
      uint32_t plus = EmitPlus(sub, next, greedy);
      return greedy ? Split(plus, next) : Split(next, plus);
    }
    uint32_t loop = New(Op::kSplit);
    uint32_t body = Emit(sub, loop);
    SetSplit(loop, body, next, greedy);
    return loop;
  }

  // RE2's expansion: x{2,} is xx+, x{2,4} is xx(x(x)?)?, x{0} matches the empty string.
  uint32_t EmitRepeat(const Node& n, uint32_t next) {
    const Node& sub = n.subs[0];
    if (n.max == -1) {
      if (n.min == 0) return EmitStar(sub, next, n.greedy);
      next = EmitPlus(sub, next, n.greedy);
      for (int i = 1; i < n.min && !overflow_; ++i) next = Emit(sub, next);
      return next;
    }
    if (n.min == 0 && n.max == 0) return next;
    uint32_t suffix = next;
    for (int i = n.min; i < n.max && !overflow_; ++i) {
      uint32_t body = Emit(sub, suffix);
      suffix = n.greedy ? Split(body, next) : Split(next, body);
    }
    for (int i = 0; i < n.min && !overflow_; ++i) suffix = Emit(sub, suffix);
    return suffix;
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
    uint8_t a[4], b[4];
    int len = Encode(lo, a);
    Encode(hi, b);
    Sequence seq;
    for (int k = 0; k < len; ++k) seq.emplace_back(a[k], b[k]);
    out->push_back(std::move(seq));
  }

  static int Encode(Rune r, uint8_t* out) {
    if (r < 0x80) {
      out[0] = static_cast<uint8_t>(r);
      return 1;
    }
    if (r < 0x800) {
      out[0] = static_cast<uint8_t>(0xc0 | (r >> 6));
      out[1] = static_cast<uint8_t>(0x80 | (r & 0x3f));
      return 2;
    }
    if (r < 0x10000) {
      out[0] = static_cast<uint8_t>(0xe0 | (r >> 12));
      out[1] = static_cast<uint8_t>(0x80 | ((r >> 6) & 0x3f));
      out[2] = static_cast<uint8_t>(0x80 | (r & 0x3f));
      return 3;
    }
    out[0] = static_cast<uint8_t>(0xf0 | (r >> 18));
    out[1] = static_cast<uint8_t>(0x80 | ((r >> 12) & 0x3f));
    out[2] = static_cast<uint8_t>(0x80 | ((r >> 6) & 0x3f));
    out[3] = static_cast<uint8_t>(0x80 | (r & 0x3f));
    return 4;
  }

  // A class becomes a trie over its byte sequences, whose equal tails are shared; each node
  // reads one byte, so a thread of the search is in at most one place of a class at a time.
  uint32_t EmitClass(const std::vector<RuneRange>& ranges, uint32_t next) {
    if (ranges.empty()) return New(Op::kFail);
    std::vector<Sequence> sequences;
    for (const RuneRange& r : ranges) AddSequences(r.lo, r.hi, &sequences);
    std::map<std::vector<Sequence>, uint32_t> nodes;
    return EmitTrieNode(sequences, next, &nodes);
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
      id = New(Op::kByteSet, runs[0].target, static_cast<uint32_t>(prog_->sets_.size()));
      prog_->sets_.push_back(set);
    } else {
      std::array<uint32_t, 256> table{};
      for (const Run& r : runs) {
        for (int b = r.lo; b <= r.hi; ++b) table[b] = r.target;
      }
      id = New(Op::kByteTable, 0, static_cast<uint32_t>(prog_->tables_.size()));
      prog_->tables_.push_back(table);
    }
    nodes->emplace(sequences, id);
    return id;
  }

  RegexProgram* prog_;
  bool overflow_ = false;
};

std::unique_ptr<const RegexProgram> RegexProgram::Compile(std::string_view pattern,
                                                            bool case_sensitive) {
  Node root;
  if (!Parser(pattern, case_sensitive).Parse(&root)) return nullptr;
  std::unique_ptr<RegexProgram> prog(new RegexProgram());
  if (!RegexCompiler(prog.get()).Compile(root)) return nullptr;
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
