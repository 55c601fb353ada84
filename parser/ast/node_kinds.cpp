// The operations every concrete node class has, generated from the kind table.
#include <type_traits>

#include "parser/ast/clone.h"
#include "parser/ast/nodes.h"
#include "parser/ast/parse_error.h"
#include "parser/ast/visitor.h"

namespace kelv::parser {

#define KELV_DEFINE_NODE_OPERATIONS(Name, number, Category) \
  std::string Name::typeName() const { return #Name; }      \
  void Name::accept(Visitor& visitor) {                     \
    prefetchChildren(*this, visitor.skipTypeNodes);         \
    visitor.visit(*this);                                   \
  }                                                         \
  std::unique_ptr<Node> Name::clone() const { return cloneNode(*this); }
KELV_NODE_KINDS(KELV_DEFINE_NODE_OPERATIONS)
#undef KELV_DEFINE_NODE_OPERATIONS

// The category table answers the class tests: it must say what the classes say.
#define KELV_CHECK_NODE_CATEGORY(Name, number, Category)                                 \
  static_assert(std::is_base_of_v<Expression, Name> == isExpressionKind(number), #Name); \
  static_assert(std::is_base_of_v<Statement, Name> == isStatementKind(number), #Name);   \
  static_assert(std::is_base_of_v<Declaration, Name> == isDeclarationKind(number), #Name);
KELV_NODE_KINDS(KELV_CHECK_NODE_CATEGORY)
#undef KELV_CHECK_NODE_CATEGORY

std::unique_ptr<GenericParameterList> cloneOptionalVector(const std::unique_ptr<GenericParameterList>& list) {
  return list ? std::make_unique<GenericParameterList>(cloneVector(*list)) : nullptr;
}

}  // namespace kelv::parser
