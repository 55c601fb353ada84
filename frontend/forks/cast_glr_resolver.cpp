/*
 * Walks the programs with a visitor that settles parse forks, answering its name questions through
 * the linker. The resolver owns the name lookup, and each resolve call runs one visitor over all
 * programs that may hold forks.
 */
#include "frontend/forks/cast_glr_resolver.h"

#include "frontend/forks/glr_visitor.h"
#include "frontend/link/linker.h"
#include "parser/ast/nodes.h"
#include "parser/ast/parser_annotations.h"
#include "symbol_table/symbol.h"

namespace kelv::frontend {

namespace {

// The names as linking sees them: through imports and the modules merged across files.
class LinkedForkNames : public IForkNames {
 public:
  explicit LinkedForkNames(Linker& linker) : linker_(linker) {}

  std::shared_ptr<symbol_table::Symbol> lookupName(parser::Named& reference, parser::Program& program) override {
    return linker_.lookupName(reference, program);
  }
  // The cast is unchecked, so the owner must be a symbol that can have members.
  std::shared_ptr<symbol_table::Symbol> findMember(symbol_table::Symbol& owner, const std::string& member) override {
    return static_cast<symbol_table::MemberedSymbol&>(owner).findMember(member);
  }

 private:
  Linker& linker_;
};

class CastGlrResolverImpl : public ICastGlrResolver {
 public:
  explicit CastGlrResolverImpl(Linker& linker) : names_(linker) {}

  void resolve(Programs& programs) override {
    GlrVisitor visitor(names_);
    for (auto& program : programs) {
      // A program without forks has nothing to decide.
      const auto* relocate = parser::annotation::RelocateInfo::get(*program);
      // Only a recorded absence of forks skips a program; one without this annotation is still
      // visited.
      if (relocate && !relocate->hasForks) continue;
      program->accept(visitor);
    }
  }

 private:
  // Keeps a reference to the linker, which must therefore outlive the resolver.
  LinkedForkNames names_;
};

}  // namespace

std::unique_ptr<ICastGlrResolver> ICastGlrResolver::create(Linker& linker) {
  return std::make_unique<CastGlrResolverImpl>(linker);
}

}  // namespace kelv::frontend
