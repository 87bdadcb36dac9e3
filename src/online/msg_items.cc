// Reader of the in-app items. The answer is first read into a JSON document whose depth is
// capped (a hostile answer cannot make the document, or its destruction, recurse deeply), then
// each element is read into a TMSGItem by small readers that throw MSGReadError on the first
// broken rule; JsonToMSGItems catches per element, so one bad item never costs the others.
#include "online/msg_items.h"

#include <nlohmann/json.hpp>

#include <stdexcept>
#include <utility>

namespace online {
namespace {

using Json = nlohmann::json;

// Containers deeper than this are skipped while reading: the item format nests five levels
// (answer, item, button, action list, action), so nothing the reader looks at is lost.
constexpr size_t kMaxDepth = 8;

// Builds a Json document from SAX events, leaving out containers (and everything inside them)
// below kMaxDepth. Duplicate member names keep the last value.
class BoundedDocumentBuilder {
 public:
  Json& Root() { return root_; }

  bool null() {
    Add(nullptr);
    return true;
  }
  bool boolean(bool value) {
    Add(value);
    return true;
  }
  bool number_integer(Json::number_integer_t value) {
    Add(value);
    return true;
  }
  bool number_unsigned(Json::number_unsigned_t value) {
    Add(value);
    return true;
  }
  bool number_float(Json::number_float_t value, const Json::string_t&) {
    Add(value);
    return true;
  }
  bool string(Json::string_t& value) {
    Add(std::move(value));
    return true;
  }
  bool binary(Json::binary_t&) { return true; }
  bool start_object(std::size_t) { return Open(Json::object()); }
  bool start_array(std::size_t) { return Open(Json::array()); }
  bool end_object() { return Close(); }
  bool end_array() { return Close(); }
  bool key(Json::string_t& name) {
    if (skipped_ == 0) key_ = std::move(name);
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) {
    return false;
  }

 private:
  // Stores `value` in the open container (or as the root) and returns where it went; null while
  // inside a skipped container.
  Json* Add(Json value) {
    if (skipped_ > 0) return nullptr;
    if (open_.empty()) {
      root_ = std::move(value);
      return &root_;
    }
    Json& parent = *open_.back();
    if (parent.is_object()) {
      Json& slot = parent[key_];
      slot = std::move(value);
      return &slot;
    }
    parent.push_back(std::move(value));
    return &parent.back();
  }
  bool Open(Json container) {
    if (skipped_ > 0 || open_.size() >= kMaxDepth) {
      ++skipped_;
      return true;
    }
    open_.push_back(Add(std::move(container)));
    return true;
  }
  bool Close() {
    if (skipped_ > 0)
      --skipped_;
    else if (!open_.empty())
      open_.pop_back();
    return true;
  }

  Json root_;
  // Open containers, outermost first. Only the innermost one grows, so the pointers to the
  // ones outside it stay valid.
  std::vector<Json*> open_;
  size_t skipped_ = 0;  // nesting depth inside a skipped container
  std::string key_;
};

// A broken rule of the item format; its message names the rule.
class MSGReadError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

const Json* Member(const Json& object, const char* name) {
  if (!object.is_object()) return nullptr;
  const auto it = object.find(name);
  return it == object.end() ? nullptr : &*it;
}

bool Present(const Json& object, const char* name) { return Member(object, name) != nullptr; }

// A text member: empty when absent or null; any other type breaks the item.
std::string Text(const Json& object, const char* name) {
  const Json* value = Member(object, name);
  if (!value || value->is_null()) return {};
  if (!value->is_string()) throw MSGReadError(std::string(name) + " is not a text");
  return value->get<std::string>();
}

// A member that must be an object (or, for `array`, an array): absent, null or anything else
// breaks the item.
const Json& RequireJsonObject(const Json& object, const char* name) {
  const Json* value = Member(object, name);
  if (!value || value->is_null() || !(value->is_object() || value->is_array()))
    throw MSGReadError("Nil pointer exception");
  return *value;
}
const Json& RequireObject(const Json& object, const char* name) {
  const Json& value = RequireJsonObject(object, name);
  if (!value.is_object()) throw MSGReadError(std::string(name) + " is not an object");
  return value;
}
const Json& RequireArray(const Json& object, const char* name) {
  const Json& value = RequireJsonObject(object, name);
  if (!value.is_array()) throw MSGReadError(std::string(name) + " is not an array");
  return value;
}

TMSGAction JsonToMSGAction(const Json& object) {
  if (!object.is_object()) throw MSGReadError("Nil pointer exception");
  TMSGAction action;
  const auto kind = ParseMSGActionKind(Text(object, "Kind"));
  if (!kind) throw MSGReadError("TMSGActionKind not valid");
  action.Kind = *kind;
  if (Present(object, "URL")) action.URL = Text(object, "URL");
  return action;
}

TMSGActions JsonToMSGActions(const Json& object, const char* name) {
  TMSGActions actions;
  for (const Json& entry : RequireArray(object, name)) actions.push_back(JsonToMSGAction(entry));
  return actions;
}

TMSGButton JsonToMSGButton(const Json& object) {
  TMSGButton button;
  button.Caption = Text(object, "Caption");
  button.Actions = JsonToMSGActions(object, "Actions");
  return button;
}

TMSGImageSet JsonToMSGImageSet(const Json& object) {
  return {Text(object, "MacURL"), Text(object, "WinURL"), Text(object, "LnxURL")};
}

TMSGImageSets JsonToMSGImageSets(const Json& object) {
  TMSGImageSets sets;
  sets.push_back(JsonToMSGImageSet(RequireObject(object, "OneX")));
  if (Present(object, "TwoX")) sets.push_back(JsonToMSGImageSet(RequireObject(object, "TwoX")));
  return sets;
}

TMSGActionInfo JsonToMSGActionInfo(const Json& object) {
  TMSGActionInfo info;
  const auto kind = ParseMSGType(Text(object, "Kind"));
  if (!kind) throw MSGReadError("TMSGType not valid");
  info.Kind = *kind;
  if (Present(object, "MinVersion")) info.MinVersion = Text(object, "MinVersion");
  if (Present(object, "Version")) info.Version = Text(object, "Version");
  return info;
}

// One item, read in the format's order; throws MSGReadError on the first broken rule.
TMSGItem JsonToMSGItem(const Json& object) {
  if (!object.is_object()) throw MSGReadError("Nil pointer exception");
  TMSGItem item;
  item.UID = Text(object, "UID");
  item.Title = Text(object, "Title");
  item.Description = Text(object, "Description");
  item.Action = JsonToMSGActionInfo(RequireObject(object, "Action"));
  item.Icon = JsonToMSGImageSets(RequireObject(object, "Icon"));
  item.HasImage = Present(object, "Image");
  if (item.HasImage) item.Image = JsonToMSGImageSets(RequireObject(object, "Image"));
  item.PrimaryButton = JsonToMSGButton(RequireObject(object, "PrimaryButton"));
  item.HasSecondaryButton = Present(object, "SecondaryButton");
  if (item.HasSecondaryButton)
    item.SecondaryButton = JsonToMSGButton(RequireObject(object, "SecondaryButton"));
  item.CloseActions = JsonToMSGActions(object, "CloseActions");
  return item;
}

}  // namespace

std::optional<TMSGType> ParseMSGType(std::string_view text) {
  if (text == "Update") return TMSGType::kUpdate;
  if (text == "Message") return TMSGType::kMessage;
  if (text == "MessageWide") return TMSGType::kMessageWide;
  return std::nullopt;
}

std::optional<TMSGActionKind> ParseMSGActionKind(std::string_view text) {
  if (text == "OpenURL") return TMSGActionKind::kOpenURL;
  if (text == "Skip") return TMSGActionKind::kSkip;
  if (text == "Nothing") return TMSGActionKind::kNothing;
  return std::nullopt;
}

TMSGItems JsonToMSGItems(std::string_view answer, std::vector<std::string>* rejections) {
  TMSGItems items;
  try {
    BoundedDocumentBuilder builder;
    if (!Json::sax_parse(answer.begin(), answer.end(), &builder,
                         nlohmann::detail::input_format_t::json, /*strict=*/true))
      return items;
    const Json& root = builder.Root();
    if (!root.is_array()) return items;
    items.reserve(root.size());
    for (size_t i = 0; i < root.size(); ++i) {
      try {
        items.push_back(JsonToMSGItem(root[i]));
      } catch (const std::exception& e) {
        if (rejections) rejections->push_back(std::to_string(i) + ": " + e.what());
      }
    }
  } catch (const std::exception&) {
    // Out of memory or a reader fault: the items read so far stand.
  }
  items.shrink_to_fit();
  return items;
}

}  // namespace online
