#pragma once
#include <memory>

#include "frontend/type/kelv_type.h"

namespace kelv::parser {
struct FormalParameter;
}

namespace kelv::frontend {

// Types made from declarations. Only what the syntax-tree queries call is here so far.
class TypeCreator {
 public:
  // The recorded type of the parameter; the none type until type creation records one.
  static KelvType typeOfFormalParameter(const parser::FormalParameter& parameter, bool variadicAsArray);
  static KelvType typeOfGenericParameter(const std::shared_ptr<symbol_table::Symbol>& symbol);
};

}  // namespace kelv::frontend
