/*
 * Decides whether one syntax node starts ahead of another, trusting positions only when both nodes
 * have locations in one file.
 */
#include "frontend/sema/source_order.h"

#include <string>

#include "parser/ast/node.h"

namespace kelv::frontend {

namespace {

const std::string* fileOf(const parser::Node* node) { return node ? node->locationFile() : nullptr; }

}  // namespace

bool inSameFile(const parser::Node* a, const parser::Node* b) {
  const std::string* fa = fileOf(a);
  const std::string* fb = fileOf(b);
  // Covers a shared string as well as two null files; different string objects are compared by
  // content below.
  if (fa == fb) return true;
  return fa && fb && *fa == *fb;
}

bool usedBefore(const parser::Node& use, const parser::Node& declaration) {
  return use.location && declaration.location && inSameFile(&use, &declaration) && parser::isBefore(use, declaration);
}

}  // namespace kelv::frontend
