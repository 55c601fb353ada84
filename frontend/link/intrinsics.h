#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace kelv::parser {
struct Named;
}

namespace kelv::frontend {

// The names through which the library steers the compiler.
enum class Intrinsic : std::uint8_t {
  Internal,
  ForceInline,
  DontCauseSplit,
  ConditionalInline,
  NoGenericRttiParams,
  SuppressWarning,
  Native,
  PureSetConstructor,
  UnsafeCast,
  AllowPrivate,
  DceFlag,
  None,  // not an intrinsic name
};
Intrinsic intrinsicOf(std::string_view name);
bool isIntrinsicName(const std::string& name);
// An unqualified intrinsic name in library code (user code cannot use intrinsics).
bool isIntrinsicReference(parser::Named& reference);

}  // namespace kelv::frontend
