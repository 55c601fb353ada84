#pragma once
#include <functional>
#include <memory>
#include <vector>

#include "frontend/type/kelv_type.h"
#include "parser/ast/maybe.h"
#include "symbol_table/symbol.h"

namespace kelv::frontend {

class TypeConversionRules;

// Picks, for the argument types of a call, the overloads of a name that fit best, and the
// getter or setter of a property. Never fails outright: unless the set is empty or holds a
// member that is not callable, at least one overload comes back, so that the caller can
// report a mismatch against a definite signature.
class IOverloadChooser {
 public:
  using SymbolPtr = std::shared_ptr<symbol_table::Symbol>;
  // Rewrites the type computed for one overload in place before it is compared.
  using CandidateAdjuster = std::function<void(KelvType*, symbol_table::Symbol*)>;

  virtual ~IOverloadChooser() = default;
  // The arguments are narrowed in place when a single overload wins: a provisional type list
  // becomes the parameter type it contains. More than one result means an ambiguous call.
  virtual Maybe<std::vector<SymbolPtr>> choose(TypeVector& argumentTypes, const std::vector<SymbolPtr>& overloads,
                                               const CandidateAdjuster& adjust) = 0;
  virtual Maybe<std::vector<SymbolPtr>> choose(TypeVector& argumentTypes, const symbol_table::SymbolSet& overloads,
                                               const CandidateAdjuster& adjust) = 0;
  // Empty when there is none.
  virtual SymbolPtr chooseSetter(const SymbolPtr& symbol) = 0;
  virtual SymbolPtr chooseGetter(const SymbolPtr& symbol) = 0;
};

std::unique_ptr<IOverloadChooser> createOverloadChooser(TypeConversionRules& rules);

}  // namespace kelv::frontend
