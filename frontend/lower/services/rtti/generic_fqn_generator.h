#pragma once
#include <cstdint>
#include <memory>

namespace kelv::symbol_table {
class Scope;
}
namespace kelv::parser {
struct Expression;
}

namespace kelv::frontend {

class KelvType;
class TransformationHelper;

// Builds the expression that computes the full name of a generic instance at run time from
// the type descriptors available where it runs: Box<int> is known only where it is created.
namespace generic_fqn_generator {

// Where the descriptors of the type arguments come from.
class IRefToRttiGen {
 public:
  virtual ~IRefToRttiGen() = default;
  virtual std::unique_ptr<parser::Expression> typeArgumentDescriptor(
      const KelvType& type, std::uint64_t index, const std::weak_ptr<symbol_table::Scope>& scope) = 0;
  // Whether the Optional suffix is decided at run time.
  virtual bool isOptionalAtRunTime() const = 0;
  virtual std::unique_ptr<parser::Expression> createOptionalTest(const std::weak_ptr<symbol_table::Scope>& scope) = 0;
};

// Typed string; type arguments are separated by ", ".
std::unique_ptr<parser::Expression> generateFqnExpression(const KelvType& type, IRefToRttiGen& descriptors,
                                                          const std::weak_ptr<symbol_table::Scope>& scope,
                                                          TransformationHelper& helper);

}  // namespace generic_fqn_generator
}  // namespace kelv::frontend
