#include "core/node_paths.h"

#include <string_view>
#include <vector>

#include "core/text_writer.h"

namespace core {
namespace {

// `node` and its ancestors below the root, top-level ancestor first.
std::vector<const Node*> Chain(const Node* node) {
  std::vector<const Node*> chain;
  for (const Node* n = node; n && !n->IsRoot(); n = n->Parent()) chain.push_back(n);
  return {chain.rbegin(), chain.rend()};
}

void AddEscapedName(TTextWriter& writer, const Node& node, const base::DocumentBuffer& buffer) {
  std::string_view name = node.Data().Name(buffer);
  writer.AddJsonEscaped(name.data(), name.size());
}

}  // namespace

std::string GetPath(const Node* node, const base::DocumentBuffer& buffer) {
  std::vector<const Node*> chain = Chain(node);
  if (chain.empty()) return {};
  // The writer gives the path the very escaping the exports use for names.
  TTextWriter writer;
  writer.Add('$');
  for (const Node* n : chain) {
    if (n->Data().HasName) {
      writer.Add('.');
      AddEscapedName(writer, *n, buffer);
    } else {
      writer.Add('[');
      writer.Add(std::to_string(n->Index()));
      writer.Add(']');
    }
  }
  return writer.TakeText();
}

std::string KeyPathPrefix(const Node* node, const base::DocumentBuffer& buffer) {
  std::string prefix;
  for (const Node* n : Chain(node)) {
    if (n->Data().HasName) prefix += n->Data().Name(buffer);
    prefix += '.';
  }
  return prefix;
}

}  // namespace core
