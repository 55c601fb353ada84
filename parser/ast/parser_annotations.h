#pragma once
#include <vector>

#include "common/insertion_ordered_set.h"
#include "parser/ast/node.h"

// Records the symbol-table builder leaves on each Program for linking. The node sets
// iterate in insertion order, so that what linking reports never depends on addresses.
namespace kelv::parser::annotation {

using NodeSet = common::InsertionOrderedSet<Node*>;

struct NodeToCheckForConflict : AnnotationsHolder::Annotation {
  static constexpr const char* key = "nodes-to-check-for-conflict";
  KELV_ANNOTATION_CLONE(NodeToCheckForConflict)
  NodeToCheckForConflict() = default;
  // Takes the nodes; the vector is left empty.
  explicit NodeToCheckForConflict(std::vector<Node*>& collected);

  NodeSet nodes;
};

struct RelocateInfo : AnnotationsHolder::Annotation {
  static constexpr const char* key = "relocate-info-parser";
  KELV_ANNOTATION_CLONE(RelocateInfo)

  // Raises the insert error when the program already has one.
  static void insertInto(Program& program);
  static void setDeclarations(Program& program, std::vector<Node*>& declarations);
  // Replaces both sets; the vectors are left empty.
  static void replaceSets(Program& program, std::vector<Node*>& first, std::vector<Node*>& second);
  static void clearSets(Node& node);
  // The node must carry a RelocateInfo.
  static void resetCursor(Node& node);
  static RelocateInfo* get(const Node& node);

  std::vector<Node*> nodeList;
  NodeSet firstNodeSet;
  NodeSet secondNodeSet;
  // False once the symbol table builder found no fork in the program.
  bool hasForks = true;
};

// No phase stores this one; code generation asks it when naming parameters.
struct ParamInfo : AnnotationsHolder::Annotation {
  static constexpr const char* key = "param-info-parser";
  KELV_ANNOTATION_CLONE(ParamInfo)
  static bool flagOf(const Node& node);

  bool flag = false;
};

}  // namespace kelv::parser::annotation
