/*
 * Checks LocalFileName, which turns an address into a path in the given folder: the query is
 * dropped, the last path segment is percent-decoded, separators and control characters are
 * removed, the last extension becomes ".json", and long names are cut.
 */
#include "online/local_file_name.h"

#include <gtest/gtest.h>

namespace online {
namespace {

TEST(LocalFileNameTest, NamesFromThePath) {
  const std::string folder = "/d/";
  struct Case {
    std::string url, name;
  } cases[] = {
      {"http://h", ".json"},
      {"http://h/", ".json"},
      {"http://h/data", "data.json"},
      {"http://h/x/data.JSON?v=1", "data.json"},
      {"http://h/x/b.txt", "b.json"},
      {"http://h/x/my%20file.json", "my file.json"},
      {"http://h/x/a%3Ab.json", "ab.json"},
      {"http://h/x/b/", "b.json"},
      {"http://h/x/a%2Fb.json", "ab.json"},
      {"http://h/a.b.c", "a.b.json"},
      {"https://h:8443/x/y.json?q=/z", "y.json"},
      // Names that would leave the folder or hide in it are made safe.
      {"http://h/x/%2e%2e", "..json"},
      {"http://h/x/%2e%2e%2fetc%2fpasswd", "..json"},
      {"http://h/x/..%5c..%5cwin", "....json"},
      {"http://h/x/a%00b.json", "ab.json"},
      {"http://h/x/a%0Ab.json", "ab.json"},
      {"http://h/x/a%7Fb.json", "ab.json"},
      {"http://h/x/%zz.json", "%zz.json"},
      {"http://h/x/%", "%.json"},
  };
  // The expected names fit decoding before the extension is replaced: "%2e%2e%2fetc%2fpasswd"
  // decodes to "../etc/passwd", loses its slashes to "..etcpasswd", and everything after its last
  // dot is replaced, leaving "..json".
  for (const Case& c : cases) EXPECT_EQ(LocalFileName(c.url, folder), folder + c.name) << c.url;
}

TEST(LocalFileNameTest, LongNamesFitAFileNameWithRoomForThePartSuffix) {
  const std::string long_name(300, 'n');
  std::string name = LocalFileName("http://h/" + long_name + ".json", "/d/");
  EXPECT_EQ(name, "/d/" + std::string(200, 'n') + ".json");
  // Cut on a character boundary: 150 two-byte characters.
  std::string accents;
  for (int i = 0; i < 150; ++i) accents += "\xc3\xa9";
  name = LocalFileName("http://h/" + accents, "/d/");
  // 300 bytes of two-byte characters cut to 200 bytes keeps exactly 100 whole characters.
  EXPECT_EQ(name, "/d/" + accents.substr(0, 200) + ".json");
  // Without "/d/" the name is 205 bytes; 5 more bytes still stay within 255.
  EXPECT_LE(name.size() - 3 + 5, 255u);
}

}  // namespace
}  // namespace online
