// Texts shared by the tests of the export writers (JSON reformat, XML, CSV).
#pragma once

#include <string>

#include "core/json_reader_test_util.h"

namespace core::testing {

// The number 1 inside `depth` arrays, or inside `depth` objects each with the one member "a".
inline std::string NestedContainers(int depth, bool objects) {
  return objects ? testing_util::Nested(depth, "{\"a\":", "1", "}")
                 : testing_util::Nested(depth, "[", "1", "]");
}

// An array of 20,000 records {"key":"value","n":12345} and an empty one: output that fills the
// writer's buffer many times over.
inline std::string ManyRecords() {
  std::string big = "[";
  for (int i = 0; i < 20000; ++i) big += "{\"key\":\"value\",\"n\":12345},";
  big += "{}]";
  return big;
}

}  // namespace core::testing
