#include "frontend/forks/cast_glr_resolver.h"

namespace kelv::frontend {

namespace {

class CastGlrResolverImpl : public ICastGlrResolver {
 public:
  explicit CastGlrResolverImpl(Linker& linker) : linker_(linker) {}
  void run(Programs&) override {}

 private:
  Linker& linker_;
};

}  // namespace

std::unique_ptr<ICastGlrResolver> ICastGlrResolver::create(Linker& linker) {
  return std::make_unique<CastGlrResolverImpl>(linker);
}

}  // namespace kelv::frontend
