#include "common/internal_error.h"

#include <stdexcept>

namespace kelv::common {

const std::map<std::uint32_t, std::string>& internalErrorMessages() {
  static const std::map<std::uint32_t, std::string> messages = {
      {1, "Tried to convert identifier to string but received invalid identifier expression."},
      {2, "Tried to parse return type but received invalid function type."},
      {3, "Tried to parse parameter types but received invalid function type."},
      {4, "Tried to convert MemberExpression to string but received invalid expression."},
      {5, "Failed to parse unidentified unary operator."},
      {6, "Expected binary expression or assignment expression (with bitwise operator)."},
      {7, "No matching wrapper object for primitive data type."},
      {8, "Cannot perform topological sort on graph with cycles."},
      {9, "Type test against an interface reached code generation."},
  };
  return messages;
}

void throwInternalError(std::uint32_t code) {
  throw std::runtime_error("Internal Error " + std::to_string(code) + ": " + internalErrorMessages().at(code));
}

}  // namespace kelv::common
