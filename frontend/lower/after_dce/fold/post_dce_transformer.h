#pragma once
#include <memory>

#include "frontend/programs.h"

namespace kelv::frontend {

class StdlibSymbols;
class ModifiersResolver;
class ITypeUtils;
class TransformationHelper;
struct DceResult;

// After the first elimination: a live class whose values are never used as its base takes
// the base's methods and prototype fields and derives from the base's base instead, up the
// chain. The trees, the class symbols' bases and the methods' "func-info" sets change in place.
class PostDceAstTransformer {
 public:
  class Inner;

  static std::unique_ptr<PostDceAstTransformer> create(StdlibSymbols& stdlib, ModifiersResolver& modifiers,
                                                       ITypeUtils& typeUtils, TransformationHelper& helper,
                                                       DceResult& state);
  PostDceAstTransformer(StdlibSymbols& stdlib, ModifiersResolver& modifiers, ITypeUtils& typeUtils,
                        TransformationHelper& helper, DceResult& state);
  ~PostDceAstTransformer();
  PostDceAstTransformer(const PostDceAstTransformer&) = delete;
  PostDceAstTransformer& operator=(const PostDceAstTransformer&) = delete;

  void run(Programs& programs);

 private:
  std::unique_ptr<Inner> inner_;
};

}  // namespace kelv::frontend
