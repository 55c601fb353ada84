/*
 * Moves node lists gathered by a caller into records kept on tree nodes, and later hands out,
 * empties or queries those records. Callers lend their vectors by reference and get them back
 * empty, ready for the next round.
 */
#include "parser/ast/parser_annotations.h"

#include <cassert>

#include "parser/ast/nodes.h"

namespace kelv::parser::annotation {

namespace {
// Adds to what the set already holds, which is why replaceSets clears both sets before calling it.
void fill(NodeSet& set, std::vector<Node*>& nodes) {
  set.insertAll(nodes);
  nodes.clear();
}
}  // namespace

NodeToCheckForConflict::NodeToCheckForConflict(std::vector<Node*>& collected) { fill(nodes, collected); }

void RelocateInfo::insertInto(Program& program) { program.insert(key, std::make_unique<RelocateInfo>()); }

void RelocateInfo::setDeclarations(Program& program, std::vector<Node*>& declarations) {
  writeAnnotation<RelocateInfo>(program).nodeList = std::move(declarations);
  // A moved-from vector has unspecified contents; clearing it makes the emptiness certain.
  declarations.clear();
}

void RelocateInfo::replaceSets(Program& program, std::vector<Node*>& first, std::vector<Node*>& second) {
  auto& info = writeAnnotation<RelocateInfo>(program);
  info.firstNodeSet.clear();
  info.secondNodeSet.clear();
  fill(info.firstNodeSet, first);
  fill(info.secondNodeSet, second);
}

void RelocateInfo::clearSets(Node& node) {
  // Read once, by linking: the storage goes too, not only the elements.
  auto& info = writeAnnotation<RelocateInfo>(node);
  info.firstNodeSet = NodeSet();
  info.secondNodeSet = NodeSet();
}

void RelocateInfo::resetCursor(Node& node) {
  auto* info = get(node);
  assert(info != nullptr && "the node must carry a relocate info");
  // Empties the list alone; both node sets and hasForks keep their values.
  info->nodeList.clear();
}

RelocateInfo* RelocateInfo::get(const Node& node) { return readAnnotation<RelocateInfo>(node); }

bool ParamInfo::flagOf(const Node& node) {
  const auto* info = readAnnotation<ParamInfo>(node);
  // A node without the record counts as unflagged.
  return info && info->flag;
}

}  // namespace kelv::parser::annotation
