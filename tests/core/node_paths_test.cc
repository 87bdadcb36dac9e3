// Display paths and CSV key-path prefixes of nodes, read from a loaded document.
#include "core/node_paths.h"

#include <gtest/gtest.h>

#include "core/export_test_util.h"

namespace core {
namespace {

using testing::ViewFixture;

class NodePathsTest : public ::testing::Test, public ViewFixture {};

TEST_F(NodePathsTest, PathsTable) {
  ASSERT_TRUE(LoadFile(R"({"store": {"book": [{"title": "T", "tags": [[1, {"x": 2}]]}]},)"
                       R"( "": {"": 3}, "a.b[0]": 4, "q\"\n": {"k": 5}, bare_1: 6, 'sq': [7]})"));
  struct Case {
    std::initializer_list<std::string_view> steps;
    std::string path;
    std::string prefix;
  };
  const Case cases[] = {
      {{"store"}, "$.store", "store."},
      {{"store", "book", "[0]", "title"}, "$.store.book[0].title", "store.book..title."},
      {{"store", "book", "[0]", "tags", "[0]", "[1]", "x"}, "$.store.book[0].tags[0][1].x",
       "store.book..tags...x."},
      // The empty name is a bare dot; names with dots and brackets stay as written.
      {{""}, "$.", "."},
      {{"", ""}, "$..", ".."},
      {{"a.b[0]"}, "$.a.b[0]", "a.b[0]."},
      // Escapes as written in the buffer, escaped once more in the path (backslash doubled) but
      // raw in the prefix, which must match the statistics' raw key paths.
      {{R"(q\"\n)", "k"}, R"($.q\\\"\\n.k)", R"(q\"\n.k.)"},
      {{"bare_1"}, "$.bare_1", "bare_1."},
      {{"sq", "[0]"}, "$.sq[0]", "sq.."},
  };
  for (const Case& c : cases) {
    Node* node = At(c.steps);
    ASSERT_NE(node, nullptr) << c.path;
    EXPECT_EQ(GetPath(node, Data()), c.path);
    EXPECT_EQ(KeyPathPrefix(node, Data()), c.prefix) << c.path;
  }
}

TEST_F(NodePathsTest, RootAndNullHaveNoPath) {
  ASSERT_TRUE(LoadFile(R"({"a": 1})"));
  EXPECT_EQ(GetPath(Root(), Data()), "");
  EXPECT_EQ(GetPath(nullptr, Data()), "");
  EXPECT_EQ(KeyPathPrefix(Root(), Data()), "");
  EXPECT_EQ(KeyPathPrefix(nullptr, Data()), "");
  EXPECT_EQ(GetPath(At({"a"}), Data()), "$.a");
}

TEST_F(NodePathsTest, TopLevelDocumentsAndItemsAreIndexed) {
  // JSON Lines: one top-level node per document.
  ASSERT_TRUE(LoadFile("{\"id\": 1}\n{\"id\": 2}\n[10, 20, 30]\n"));
  EXPECT_EQ(GetPath(At({"[1]", "id"}), Data()), "$[1].id");
  EXPECT_EQ(KeyPathPrefix(At({"[1]", "id"}), Data()), ".id.");
  EXPECT_EQ(GetPath(At({"[2]", "[2]"}), Data()), "$[2][2]");

  ASSERT_TRUE(LoadFile("[0, 1, {\"a\": [5]}]"));
  EXPECT_EQ(GetPath(At({"[2]"}), Data()), "$[2]");
  EXPECT_EQ(GetPath(At({"[2]", "a", "[0]"}), Data()), "$[2].a[0]");
  EXPECT_EQ(KeyPathPrefix(At({"[2]", "a", "[0]"}), Data()), ".a..");
}

TEST_F(NodePathsTest, ControlBytesInANameAreEscapedInThePath) {
  ASSERT_TRUE(LoadFile(std::string("{\"a\tb\x01\": 1}")));
  Node* node = Root()->FirstChild();
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(GetPath(node, Data()), "$.a\\tb\\u0001");
}

}  // namespace
}  // namespace core
