#include "frontend/forks/cast_glr_resolver.h"

#include "frontend/forks/glr_visitor.h"
#include "parser/ast/nodes.h"
#include "parser/ast/parser_annotations.h"

namespace kelv::frontend {

namespace {

class CastGlrResolverImpl : public ICastGlrResolver {
 public:
  explicit CastGlrResolverImpl(Linker& linker) : linker_(linker) {}

  void resolve(Programs& programs) override {
    GlrVisitor visitor(linker_);
    for (auto& program : programs) {
      // A program without forks has nothing to decide.
      const auto* relocate = parser::annotation::RelocateInfo::get(*program);
      if (relocate && !relocate->hasForks) continue;
      program->accept(visitor);
    }
  }

 private:
  Linker& linker_;
};

}  // namespace

std::unique_ptr<ICastGlrResolver> ICastGlrResolver::create(Linker& linker) {
  return std::make_unique<CastGlrResolverImpl>(linker);
}

}  // namespace kelv::frontend
