// The one list of persisted members of every settings section.
//
// Each section names its members once, in the order in which Config.json holds them, by calling
// one method of a SettingsVisitor per member (SettingsObject::VisitMembers). The writer
// walks that list to produce the text; the reader walks it to find the member that a key of the
// file names. The defaults are named in the same list, next to their keys: SetDefaults walks it
// with a visitor that puts each default in. So load, save and the defaults can never disagree
// about a key, its type or its place.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace app {

class SettingsVisitor;

// An int member that the file may give a value of another JSON type (false, 0.0, "off", null, a
// list, ...). Such a value is no number the program acts on, so it is not turned into one: it is
// kept as the JSON text it was written with and written back so. The member converts and
// compares as its number, which is 0 while it holds another value; assigning a number drops the
// other value.
class KeptIntValue {
 public:
  // A number is a kept int: the member is assigned and compared like the int it was.
  KeptIntValue(std::int32_t value = 0) : value_(value) {}  // NOLINT(google-explicit-constructor)
  operator std::int32_t() const { return value_; }         // NOLINT(google-explicit-constructor)

  // A value of another type, as the JSON text `json` (not empty).
  static KeptIntValue Other(std::string json) {
    KeptIntValue kept;
    kept.other_ = std::move(json);
    return kept;
  }
  // The JSON text of the other value; empty while the member holds a number.
  const std::string& OtherJson() const { return other_; }

 private:
  std::int32_t value_ = 0;
  std::string other_;
};

// Anything whose members Config.json holds: the root settings object and each of its sections.
class SettingsObject {
 public:
  virtual ~SettingsObject() = default;
  // Names every persisted member, in written order, to `visitor`.
  virtual void VisitMembers(SettingsVisitor& visitor) = 0;
};

class SettingsVisitor {
 public:
  virtual ~SettingsVisitor() = default;

  // Each call names one member and hands over its current value. A call returns true when the
  // visitor replaced the value (the reader found the key with a value of a usable type; a list
  // cut short by a fault of the text holds the entries before the fault); a section that must
  // react to a change (a setter with rules) checks the result. The writer never changes a value
  // and always returns false.
  virtual bool Text(std::string_view key, std::string& value) = 0;
  virtual bool Int(std::string_view key, std::int32_t& value) = 0;
  virtual bool KeptInt(std::string_view key, KeptIntValue& value) = 0;
  virtual bool Bool(std::string_view key, bool& value) = 0;
  virtual bool Texts(std::string_view key, std::vector<std::string>& value) = 0;
  // An enumeration stored by name; `ordinal` indexes `names`.
  virtual bool Enum(std::string_view key, int& ordinal, std::span<const std::string_view> names) = 0;
  // A nested section, written as an object holding the section's own members.
  virtual void Section(std::string_view key, SettingsObject& section) = 0;

  // A member with a default. The defaults visitor puts `fallback` in (and returns true); every
  // other visitor sees the plain member.
  bool Int(std::string_view key, std::int32_t& value, std::int32_t fallback) {
    return DefaultInt(key, value, fallback);
  }
  bool KeptInt(std::string_view key, KeptIntValue& value, std::int32_t fallback) {
    return DefaultKeptInt(key, value, fallback);
  }
  bool Bool(std::string_view key, bool& value, bool fallback) {
    return DefaultBool(key, value, fallback);
  }
  bool Texts(std::string_view key, std::vector<std::string>& value,
             const std::vector<std::string>& fallback) {
    return DefaultTexts(key, value, fallback);
  }

 protected:
  virtual bool DefaultInt(std::string_view key, std::int32_t& value, std::int32_t) {
    return Int(key, value);
  }
  virtual bool DefaultKeptInt(std::string_view key, KeptIntValue& value, std::int32_t) {
    return KeptInt(key, value);
  }
  virtual bool DefaultBool(std::string_view key, bool& value, bool) { return Bool(key, value); }
  virtual bool DefaultTexts(std::string_view key, std::vector<std::string>& value,
                            const std::vector<std::string>&) {
    return Texts(key, value);
  }
};

// Puts every default named in `object`'s member list (sections included) into the member;
// members without a default keep their value.
void SetDefaultsOf(SettingsObject& object);

}  // namespace app
