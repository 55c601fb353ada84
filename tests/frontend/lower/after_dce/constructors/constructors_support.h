#pragma once
// A type-checked program whose every declaration counts as used, as the usage analysis would
// leave a program that uses all it declares.
#include <memory>
#include <string>

#include "frontend/dce/dce_result.h"
#include "tests/frontend/lower/steps/preprocess/lowering_support.h"

namespace kelv::frontend::testing {

inline void markAllUsed(Programs& programs, DceResult& usage) {
  for (auto& program : programs) {
    for (auto* node : collect(*program, [](parser::Node& node) {
           switch (node.nodeKind()) {
             case parser::NodeKind::ClassDeclaration:
             case parser::NodeKind::ConstructorDeclaration:
             case parser::NodeKind::FunctionDeclaration:
             case parser::NodeKind::VariableDeclarator:
             case parser::NodeKind::ModuleDeclaration:
               return true;
             default:
               return false;
           }
         })) {
      usage.usedNodes.insert(node);
    }
  }
}

// The body statements of a block as compact text, internal names numbered.
inline std::string bodyText(const parser::BlockStatement* body) { return normalized(text(body)); }

}  // namespace kelv::frontend::testing
