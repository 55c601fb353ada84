#pragma once
#include <memory>

#include "common/directed_graph.h"

namespace kelv::symbol_table {
class Symbol;
class Scope;
}  // namespace kelv::symbol_table
namespace kelv::parser {
struct Expression;
}

namespace kelv::frontend {

class KelvType;
class ModifiersResolver;
class StdlibSymbols;
class TransformationHelper;
class IRttiGeneratorHelper;
class EnclosingFunctionStack;

// Descriptors of open types (List<T> inside generic code), made at run time: one factory
// function per generic definition with a cache, so that one instantiation always yields the
// same object, the closed descriptor variables included.
class IGenTypeRuntimeCreator {
 public:
  virtual ~IGenTypeRuntimeCreator() = default;
  // The call of the factory of the type's generic definition.
  virtual std::unique_ptr<parser::Expression> createRuntimeInstance(const KelvType& type,
                                                                    const std::weak_ptr<symbol_table::Scope>& scope,
                                                                    const EnclosingFunctionStack& stack) = 0;
  // A descriptor variable of a closed instantiation, for its definition's cache.
  virtual void registerClosedInstance(const std::shared_ptr<symbol_table::Symbol>& variable, const KelvType& type) = 0;
  virtual void finish() = 0;
};

std::unique_ptr<IGenTypeRuntimeCreator> createGenTypeRuntimeCreator(
    StdlibSymbols& stdlib, ModifiersResolver& modifiers, DirectedGraph<symbol_table::Symbol*>& dependencyGraph,
    TransformationHelper& helper, IRttiGeneratorHelper& rtti);

}  // namespace kelv::frontend
