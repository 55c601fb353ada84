#pragma once
#include <memory>

namespace kelv::symbol_table {
class Symbol;
}
namespace kelv::parser {
struct MemberExpression;
}

namespace kelv::frontend {

class KelvType;
class StdlibSymbols;
class PrimitiveWrapperMapper;
class TransformationHelper;
class TypeUnifier;

// Specialised to-string and join functions of the library containers (System.Array,
// System.Dictionary, System.Function, System.Enumeration) for the element types that occur.
// The functions are added to the library classes; asking twice for one type yields the same
// method. Without the standard library every query answers none (an empty pointer).
class ToStringGenerator {
 public:
  virtual ~ToStringGenerator() = default;

  // The instance to-string method for a container type (its wrapper form is used), or none.
  virtual std::shared_ptr<symbol_table::Symbol> getToStringForType(const KelvType& type) = 0;
  // The same for the type of the member expression's object.
  virtual std::shared_ptr<symbol_table::Symbol> getToStringForReceiver(parser::MemberExpression& member) = 0;
  // The instance method that replaces a reference to System.Array's join (with or without
  // separator), or none.
  virtual std::shared_ptr<symbol_table::Symbol> getJoinForReceiver(parser::MemberExpression& member) = 0;

  static std::unique_ptr<ToStringGenerator> create(StdlibSymbols& stdlib, PrimitiveWrapperMapper& wrappers,
                                                   TransformationHelper& context, TypeUnifier& unifier);
};

}  // namespace kelv::frontend
