#include "frontend/forks/file_forks.h"

#include <string>

#include "frontend/forks/glr_visitor.h"
#include "frontend/link/external_declarations.h"
#include "frontend/link/intrinsics.h"
#include "parser/ast/nodes.h"
#include "parser/ast/symbol_node.h"
#include "symbol_table/scope.h"
#include "symbol_table/symbol.h"

namespace kelv::frontend {

namespace {

namespace st = symbol_table;
using parser::NodeKind;

// Whether the declaration sits inside a class, interface, enumeration or function rather than
// directly in a module or the file: modules merge across files, a class body does not.
bool declaredInside(const st::Symbol& symbol) {
  const parser::Node* declaration = parser::symbolNode(symbol);
  if (!declaration) return false;
  for (const parser::Node* at = declaration->parent; at; at = at->parent) {
    switch (static_cast<NodeKind>(at->kind)) {
      case NodeKind::ClassDeclaration:
      case NodeKind::InterfaceDeclaration:
      case NodeKind::EnumDeclaration:
      case NodeKind::FunctionDeclaration:
      case NodeKind::ConstructorDeclaration:
      case NodeKind::FunctionExpression:
        return true;
      case NodeKind::ModuleDeclaration:
      case NodeKind::Program:
        return false;
      default:
        break;
    }
  }
  return false;
}

// The answers linking gives for the names no other file can change; any other name refuses.
class FileForkNames : public IForkNames {
 public:
  std::shared_ptr<st::Symbol> lookupName(parser::Named& reference, parser::Program&) override {
    // Bound to the one-line declarations made for them, whatever the files hold.
    if (isIntrinsicReference(reference)) return externals_.get(reference.name);
    const st::Scope* scope = reference.node().scope.get();
    const std::string& text = reference.name;
    if (!scope || text.find('.') != std::string::npos) return refuse();
    const st::Scope* at = nullptr;
    auto found = st::lookupQualified(scope, st::QualifiedName(reference.name), st::NoLookupOptions, &at);
    if (!found || !at || at->isImportScope || !declaredInside(*found)) return refuse();
    return found;
  }

  std::shared_ptr<st::Symbol> findMember(st::Symbol&, const std::string&) override { return refuse(); }

  bool refused = false;

 private:
  std::shared_ptr<st::Symbol> refuse() {
    refused = true;
    return nullptr;
  }

  ExternalDeclarations externals_;
};

}  // namespace

bool resolveForksWithinFile(parser::Program& program) {
  FileForkNames names;
  GlrVisitor visitor(names);
  program.accept(visitor);
  return !names.refused;
}

}  // namespace kelv::frontend
