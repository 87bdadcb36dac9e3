// The in-app item reader: one answer in which every rejected item breaks exactly one rule of the
// format, checked against the exact list of items kept and the reason each other one was
// dropped; the values of a full item; answers that are not an item array; hostile nesting.
#include "online/msg_items.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace online {
namespace {

// A valid item with `uid`, its members replaced or removed by `patch`: each entry of `patch` is
// "Name": value (value "DROP" removes the member).
std::string Item(const std::string& uid, const std::vector<std::pair<std::string, std::string>>&
                                             patch = {}) {
  // The base members form a valid Message item with one icon and a primary button that skips;
  // Image and SecondaryButton appear only when a patch adds them.
  std::vector<std::pair<std::string, std::string>> members = {
      {"UID", "\"" + uid + "\""},
      {"Title", "\"T\""},
      {"Description", "\"D\""},
      {"Action", R"({"Kind": "Message"})"},
      {"Icon", R"({"OneX": {"LnxURL": "http://127.0.0.1/i.png"}})"},
      {"PrimaryButton", R"({"Caption": "OK", "Actions": [{"Kind": "Skip"}]})"},
      {"CloseActions", "[]"},
  };
  // A patch replaces the member of the same name or, when none matches, appends it after the base
  // members; names match exactly, so "uid" is added beside "UID".
  for (const auto& [name, value] : patch) {
    bool found = false;
    for (auto& member : members)
      if (member.first == name) {
        member.second = value;
        found = true;
      }
    if (!found) members.emplace_back(name, value);
  }
  std::string text = "{";
  for (const auto& [name, value] : members) {
    // "DROP" members stay in the list but are skipped here, so removing one keeps the order of the
    // others.
    if (value == "DROP") continue;
    // A comma is needed only once something follows the opening brace.
    if (text.size() > 1) text += ", ";
    text += "\"" + name + "\": " + value;
  }
  return text + "}";
}

// `item` alone in an answer.
std::string Alone(const std::string& item) { return "[" + item + "]"; }

struct Case {
  std::string element;     // the element's JSON text
  std::string rejection;   // empty when the element is kept; else the reason that drops it
};

// Each rejected element breaks one rule, and its place in this list is the index the reader
// reports with its reason; the reason texts are compared exactly.
std::vector<Case> Fixture() {
  // Fifty nested empty arrays; as an unknown member they do not stop the item from being kept.
  const std::string deep = std::string(50, '[') + std::string(50, ']');
  return {
      {Item("minimal"), ""},
      {Item("action-missing", {{"Action", "DROP"}}), "Nil pointer exception"},
      {Item("action-null", {{"Action", "null"}}), "Nil pointer exception"},
      {Item("action-text", {{"Action", "\"Message\""}}), "Nil pointer exception"},
      {Item("action-array", {{"Action", "[]"}}), "Action is not an object"},
      {Item("kind-lower-case", {{"Action", R"({"Kind": "update"})"}}), "TMSGType not valid"},
      {Item("kind-empty", {{"Action", R"({"Kind": ""})"}}), "TMSGType not valid"},
      {Item("kind-missing", {{"Action", R"({"Version": "9"})"}}), "TMSGType not valid"},
      {Item("kind-number", {{"Action", R"({"Kind": 1})"}}), "Kind is not a text"},
      {Item("version-number", {{"Action", R"({"Kind": "Update", "Version": 9})"}}),
       "Version is not a text"},
      {Item("icon-missing", {{"Icon", "DROP"}}), "Nil pointer exception"},
      {Item("icon-null", {{"Icon", "null"}}), "Nil pointer exception"},
      {Item("icon-without-onex", {{"Icon", R"({"TwoX": {"LnxURL": "x"}})"}}),
       "Nil pointer exception"},
      {Item("icon-twox-null", {{"Icon", R"({"OneX": {}, "TwoX": null})"}}),
       "Nil pointer exception"},
      {Item("image-null", {{"Image", "null"}}), "Nil pointer exception"},
      {Item("image-without-onex", {{"Image", "{}"}}), "Nil pointer exception"},
      {Item("image-url-number", {{"Image", R"({"OneX": {"LnxURL": 7}})"}}),
       "LnxURL is not a text"},
      {Item("primary-missing", {{"PrimaryButton", "DROP"}}), "Nil pointer exception"},
      {Item("primary-without-actions", {{"PrimaryButton", R"({"Caption": "OK"})"}}),
       "Nil pointer exception"},
      {Item("primary-actions-null", {{"PrimaryButton", R"({"Actions": null})"}}),
       "Nil pointer exception"},
      {Item("primary-actions-object", {{"PrimaryButton", R"({"Actions": {}})"}}),
       "Actions is not an array"},
      {Item("secondary-null", {{"SecondaryButton", "null"}}), "Nil pointer exception"},
      {Item("secondary-without-actions", {{"SecondaryButton", R"({"Caption": "No"})"}}),
       "Nil pointer exception"},
      {Item("action-kind-lower-case", {{"CloseActions", R"([{"Kind": "skip"}])"}}),
       "TMSGActionKind not valid"},
      {Item("action-kind-missing", {{"CloseActions", R"([{"URL": "http://a/"}])"}}),
       "TMSGActionKind not valid"},
      {Item("action-entry-null", {{"CloseActions", "[null]"}}), "Nil pointer exception"},
      {Item("action-entry-text", {{"CloseActions", R"(["Skip"])"}}), "Nil pointer exception"},
      {Item("action-url-number", {{"CloseActions", R"([{"Kind": "OpenURL", "URL": 1}])"}}),
       "URL is not a text"},
      {Item("close-missing", {{"CloseActions", "DROP"}}), "Nil pointer exception"},
      {Item("close-null", {{"CloseActions", "null"}}), "Nil pointer exception"},
      {Item("close-object", {{"CloseActions", "{}"}}), "CloseActions is not an array"},
      {Item("title-number", {{"Title", "5"}}), "Title is not a text"},
      {"\"an item\"", "Nil pointer exception"},
      {"null", "Nil pointer exception"},
      {"[]", "Nil pointer exception"},
      // Kept: null texts, unknown members, deep nesting outside the format, every kind.
      {Item("texts-null", {{"Title", "null"}, {"Description", "null"}}), ""},
      {Item("unknown-members", {{"Extra", R"({"a": [1, 2, {"b": null}]})"}, {"uid", "1"}}), ""},
      {Item("deep-unknown-member", {{"Extra", deep}}), ""},
      {Item("update", {{"Action", R"({"Kind": "Update", "Version": null, "MinVersion": "1"})"}}),
       ""},
      {Item("wide", {{"Action", R"({"Kind": "MessageWide"})"}, {"Image", R"({"OneX": {}})"}}),
       ""},
  };
}

// One answer holds every fixture element, so a change in any rule shows up in both the kept list
// and the rejection list.
TEST(MSGItemsReaderTest, KeepsExactlyTheItemsThatBreakNoRule) {
  const std::vector<Case> cases = Fixture();
  std::string answer = "[";
  // All elements go into one array, separated by ",\n", in fixture order.
  for (size_t i = 0; i < cases.size(); ++i) answer += (i ? ",\n" : "") + cases[i].element;
  answer += "]";

  std::vector<std::string> rejections;
  // The reader fills the vector with one "index: reason" text per dropped element, in array order.
  const TMSGItems items = JsonToMSGItems(answer, &rejections);

  std::vector<std::string> kept;
  for (const TMSGItem& item : items) kept.push_back(item.UID);
  // Kept items come back in answer order.
  EXPECT_EQ(kept, (std::vector<std::string>{"minimal", "texts-null", "unknown-members",
                                            "deep-unknown-member", "update", "wide"}));

  std::vector<std::string> expected_rejections;
  // The index counts every element, kept or not, so action-missing, the second element, is
  // reported as "1: Nil pointer exception".
  for (size_t i = 0; i < cases.size(); ++i)
    if (!cases[i].rejection.empty())
      expected_rejections.push_back(std::to_string(i) + ": " + cases[i].rejection);
  EXPECT_EQ(rejections, expected_rejections);
}

TEST(MSGItemsReaderTest, ReadsEveryMemberOfAFullItem) {
  // One item using every member, with markup and a non-ASCII letter in the title and a newline in
  // the description, all read back unchanged.
  const std::string answer = R"([{
    "UID": "u-1", "Title": "Größer <b>&amp;</b>", "Description": "Line one\nline two",
    "Action": {"Kind": "Update", "MinVersion": "1.0", "Version": "2.0.0.1"},
    "Icon": {"OneX": {"MacURL": "m1", "WinURL": "w1", "LnxURL": "l1"},
             "TwoX": {"LnxURL": "l2"}},
    "Image": {"OneX": {"LnxURL": "i1"}},
    "PrimaryButton": {"Caption": "Get it", "Actions": [
        {"Kind": "OpenURL", "URL": "https://a.example/1"}, {"Kind": "OpenURL"}, {"Kind": "Skip"}]},
    "SecondaryButton": {"Caption": "Later", "Actions": [{"Kind": "Nothing"}]},
    "CloseActions": [{"Kind": "Skip", "URL": "ignored but kept"}]
  }])";
  const TMSGItems items = JsonToMSGItems(answer);
  ASSERT_EQ(items.size(), 1u);
  const TMSGItem& item = items[0];
  EXPECT_EQ(item.UID, "u-1");
  EXPECT_EQ(item.Title, "Größer <b>&amp;</b>");
  EXPECT_EQ(item.Description, "Line one\nline two");
  EXPECT_EQ(item.Action.Kind, TMSGType::kUpdate);
  EXPECT_EQ(item.Action.MinVersion, "1.0");
  EXPECT_EQ(item.Action.Version, "2.0.0.1");
  // Icon lists OneX first and TwoX second.
  ASSERT_EQ(item.Icon.size(), 2u);
  EXPECT_EQ(item.Icon[0].MacURL, "m1");
  EXPECT_EQ(item.Icon[0].WinURL, "w1");
  EXPECT_EQ(item.Icon[0].LnxURL, "l1");
  EXPECT_EQ(item.Icon[1].LnxURL, "l2");
  EXPECT_TRUE(item.HasImage);
  ASSERT_EQ(item.Image.size(), 1u);
  EXPECT_EQ(item.Image[0].LnxURL, "i1");
  EXPECT_EQ(item.PrimaryButton.Caption, "Get it");
  ASSERT_EQ(item.PrimaryButton.Actions.size(), 3u);
  EXPECT_EQ(item.PrimaryButton.Actions[0].Kind, TMSGActionKind::kOpenURL);
  EXPECT_EQ(item.PrimaryButton.Actions[0].URL, "https://a.example/1");
  // An OpenURL action without a URL is still kept, with an empty address.
  EXPECT_EQ(item.PrimaryButton.Actions[1].URL, "");
  EXPECT_EQ(item.PrimaryButton.Actions[2].Kind, TMSGActionKind::kSkip);
  EXPECT_TRUE(item.HasSecondaryButton);
  EXPECT_EQ(item.SecondaryButton.Caption, "Later");
  ASSERT_EQ(item.SecondaryButton.Actions.size(), 1u);
  EXPECT_EQ(item.SecondaryButton.Actions[0].Kind, TMSGActionKind::kNothing);
  ASSERT_EQ(item.CloseActions.size(), 1u);
  // A URL on a Skip action is read and kept as given.
  EXPECT_EQ(item.CloseActions[0].URL, "ignored but kept");

  // Item("p") has neither Image nor SecondaryButton, so both flags are false and only the OneX
  // icon is listed.
  const TMSGItem plain = JsonToMSGItems(Alone(Item("p"))).at(0);
  EXPECT_FALSE(plain.HasImage);
  EXPECT_TRUE(plain.Image.empty());
  EXPECT_FALSE(plain.HasSecondaryButton);
  EXPECT_EQ(plain.Icon.size(), 1u);
}

// Only a complete, well-formed array counts: empty text, an object, a bare item, an unclosed
// array, trailing text, a trailing comma, a bad byte in a string, null, and 100000 unclosed
// brackets all give no items, as does an empty array.
TEST(MSGItemsReaderTest, AnswersThatAreNotAnItemArrayGiveNoItems) {
  const std::string one = Item("x");
  const std::string open = "[";
  for (const std::string& answer :
       {std::string(""), std::string("[]"), std::string("{}"), one, open + one,
        open + one + "] trailing", open + one + ",]", std::string("[\"\xff\"]"),
        std::string("null"), std::string(100000, '[')}) {
    // Only the first 80 characters go into a failure message, which keeps the bracket case
    // readable.
    EXPECT_TRUE(JsonToMSGItems(answer).empty()) << answer.substr(0, 80);
  }
  // Duplicate members keep the last value, as a document would.
  const TMSGItems twice = JsonToMSGItems(Alone(Item("a", {{"UID", "\"b\""}})));
  ASSERT_EQ(twice.size(), 1u);
  EXPECT_EQ(twice[0].UID, "b");
}

TEST(MSGItemsReaderTest, DeepNestingInsideAnItemIsSkippedWithoutRecursion) {
  // A million levels inside an unknown member: the item is still read, and neither reading nor
  // freeing the document recurses on the depth.
  const std::string deep = std::string(1000000, '[') + std::string(1000000, ']');
  const TMSGItems items = JsonToMSGItems(Alone(Item("deep", {{"Extra", deep}})));
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].UID, "deep");
}

TEST(MSGItemsReaderTest, KindTextsAreExact) {
  // Each parser accepts its exact text and otherwise returns a value that tests false.
  EXPECT_EQ(ParseMSGType("Update"), TMSGType::kUpdate);
  EXPECT_EQ(ParseMSGType("Message"), TMSGType::kMessage);
  EXPECT_EQ(ParseMSGType("MessageWide"), TMSGType::kMessageWide);
  EXPECT_EQ(ParseMSGActionKind("OpenURL"), TMSGActionKind::kOpenURL);
  EXPECT_EQ(ParseMSGActionKind("Skip"), TMSGActionKind::kSkip);
  EXPECT_EQ(ParseMSGActionKind("Nothing"), TMSGActionKind::kNothing);
  // Case changes, surrounding spaces and numeric texts are all refused, so only the exact spelling
  // maps to a kind.
  for (const char* bad : {"", "update", "MESSAGE", "Message ", "Messagewide", "0", "1"})
    EXPECT_FALSE(ParseMSGType(bad)) << bad;
  // The same holds for action kinds: "OpenUrl" and "skip" differ from the accepted spelling only
  // in case.
  for (const char* bad : {"", "openurl", "OpenUrl", "skip", " Nothing", "0"})
    EXPECT_FALSE(ParseMSGActionKind(bad)) << bad;
}

}  // namespace
}  // namespace online
