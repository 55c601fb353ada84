#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "common/directed_graph.h"
#include "parser/ast/global_annotations.h"

namespace kelv::symbol_table {
class Symbol;
class Scope;
}  // namespace kelv::symbol_table

namespace kelv::parser {
struct Expression;
struct CallExpression;
struct NewExpression;
struct BinaryExpression;
struct FunctionDeclaration;
struct ConstructorDeclaration;
}  // namespace kelv::parser

namespace kelv::frontend {

class KelvType;
class StdlibSymbols;
class PrimitiveWrapperMapper;
class ModifiersResolver;
class ITypeUtils;
class TransformUtils;
class TransformationHelper;
class ToStringGenerator;
class EnclosingFunctionStack;

// Run-time type information of generics: type descriptors (one shared object per type,
// compared by identity), hidden descriptor parameters and members, and the expressions other
// passes need (a type's descriptor, its full name, an instance test). Lives for the whole
// first lowering phase.
class IRttiGeneratorHelper {
 public:
  virtual ~IRttiGeneratorHelper() = default;

  // While deferring, new descriptor variables wait for the returned finisher, which also
  // does what flush does.
  virtual std::function<void()> beginDeferral() = 0;

  virtual void addConstructorRttiParameters(parser::ConstructorDeclaration& constructor) = 0;
  virtual void addFunctionRttiParameters(parser::FunctionDeclaration& function) = 0;
  virtual void addCallRttiArguments(parser::CallExpression& call, const EnclosingFunctionStack& stack) = 0;
  virtual void addNewRttiArguments(parser::NewExpression& expression, const EnclosingFunctionStack& stack) = 0;

  // `slot` owns `expression`; a rewritten test takes its place.
  virtual void rewriteInstanceOf(parser::BinaryExpression& expression, std::unique_ptr<parser::Expression>& slot,
                                 const EnclosingFunctionStack& stack) = 0;
  virtual std::unique_ptr<parser::Expression> createInstanceTest(std::unique_ptr<parser::Expression> value,
                                                                 const KelvType& type,
                                                                 const EnclosingFunctionStack& stack) = 0;
  virtual std::unique_ptr<parser::Expression> createTypeDescriptor(const KelvType& type,
                                                                   const std::weak_ptr<symbol_table::Scope>& scope,
                                                                   const EnclosingFunctionStack& stack) = 0;
  // The descriptor's full name, typed string.
  virtual std::unique_ptr<parser::Expression> createTypeName(const KelvType& type,
                                                             const std::weak_ptr<symbol_table::Scope>& scope,
                                                             const EnclosingFunctionStack& stack) = 0;

  virtual void addInterfaceMembers(symbol_table::Symbol& classSymbol) = 0;
  virtual void rewriteToStringCall(parser::CallExpression& call, const EnclosingFunctionStack& stack) = 0;
  // Shown every call of the checked trees before any descriptor is made. A descriptor gets its
  // to-string member when made only if some call may come to print a value through it (a
  // toString of a value typed by such a generic parameter, or an inlined call passing one):
  // the member's body must be there before inlining. Otherwise it is left out, as in most
  // programs nothing reads it (a read after all is an internal error: see completeDescriptors).
  virtual void foreseeReads(const parser::CallExpression&) {}

  // The closed type gets its descriptor variable at the next flush.
  virtual void registerType(const KelvType& type) = 0;
  virtual void flush() = 0;
  // Once no more code that reads descriptors is made: gives the descriptors the instance tests
  // and nullable forms that some code reads (until then each is left out while nothing reads
  // its kind, as most programs never do).
  virtual void completeDescriptors() = 0;

  // Whether a descriptor was asked for before its function had hidden parameters: only then
  // does the postponed reference pass have placeholders to replace.
  virtual bool hasPostponedReferences() const { return true; }
};

std::unique_ptr<IRttiGeneratorHelper> createGenericRttiHelper(StdlibSymbols& stdlib, PrimitiveWrapperMapper& wrappers,
                                                              DirectedGraph<symbol_table::Symbol*>& dependencyGraph,
                                                              ModifiersResolver& modifiers, ITypeUtils& typeUtils,
                                                              TransformationHelper& helper, TransformUtils& utils,
                                                              ToStringGenerator& toStringGenerator);

// Whether a value of the type prints through its descriptor's to-string member: a generic
// parameter constrained to *, enum or function has no toString of its own to call.
bool printsThroughDescriptor(const KelvType& type, StdlibSymbols& stdlib);

// The type arguments of a type, an optional one's inner type's; none for a type without them.
std::vector<KelvType> typeArgumentsOf(const KelvType& type);

// What a descriptor lists as its type arguments: an array type's element type (one dimension
// less), else the type arguments. The run-time factories find descriptors by them.
std::vector<KelvType> descriptorArgumentsOf(const KelvType& type);
// The one definition every array type is an instance of at run time.
const KelvType& arrayDefinition();

}  // namespace kelv::frontend
