#pragma once
#include <memory>
#include <vector>

namespace kelv::parser {
struct Node;
struct FunctionExpression;
}  // namespace kelv::parser

namespace kelv::frontend {

// The function expressions of an expression tree (a field initializer), outermost only,
// in the order met.
class IFunctionExpressionsCollector {
 public:
  virtual ~IFunctionExpressionsCollector() = default;
  // The expression may be null.
  virtual std::vector<parser::FunctionExpression*> collect(parser::Node* expression) = 0;
};

std::unique_ptr<IFunctionExpressionsCollector> createFunctionExpressionsCollector();

}  // namespace kelv::frontend
