/*
 * Turns an internal diagnostic into an exception whose text comes from a table built once, on
 * first use, by including the diagnostics list under macros that keep only its Internal rows.
 */
#include "common/internal_error.h"

#include <stdexcept>

namespace kelv::common {

const std::map<std::uint32_t, std::string>& internalErrorMessages() {
// Error and Warning rows expand to nothing and so leave no entry.
#define KELV_INTERNAL_Error(code, text)
#define KELV_INTERNAL_Warning(code, text)
#define KELV_INTERNAL_Internal(code, text) {code, text},
#define KELV_DIAGNOSTIC(Name, code, kind, arguments, text) KELV_INTERNAL_##kind(code, text)
  static const std::map<std::uint32_t, std::string> messages = {
#include "common/diagnostics.def"
  };
#undef KELV_INTERNAL_Error
#undef KELV_INTERNAL_Warning
#undef KELV_INTERNAL_Internal
  return messages;
}

void throwInternalError(const diag::InternalError& error) {
  throw std::runtime_error("Internal Error " + std::to_string(error.code) + ": " +
                           internalErrorMessages().at(error.code));
}

}  // namespace kelv::common
