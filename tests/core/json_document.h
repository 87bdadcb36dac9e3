// A JSON text loaded the way the program loads it (a file, a view, the JSON provider) into a tree
// control of the test's choice, for the tree tests. The file lives in a temporary folder of its
// own that goes away with the document.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

#include <unistd.h>

#include "core/node_store.h"
#include "core/provider.h"
#include "core/tree_control.h"
#include "core/view.h"

namespace tree_test {

class TempFolder {
 public:
  TempFolder() {
    static int counter = 0;
    path_ = std::filesystem::temp_directory_path() /
            ("tree_test_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~TempFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  std::string Write(const std::string& name, const std::string& text) const {
    const std::filesystem::path file = path_ / name;
    std::ofstream(file, std::ios::binary) << text;
    return file.string();
  }

 private:
  std::filesystem::path path_;
};

// The node at an index path below the root ({} is the root); nullptr when absent.
inline core::Node* At(core::NodeStore& store, std::initializer_list<uint32_t> path) {
  std::vector<uint32_t> p(path);
  return store.NodeAtIndexPath(p);
}

}  // namespace tree_test
