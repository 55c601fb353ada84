/*
 * Walks the programs and repoints references to generic library methods at functions picked from
 * the static types where they are used. Calls are handled before their children and member
 * accesses after theirs, so accesses that a call rewrite creates are met later in the same walk.
 * Apart from toString, which goes by name, a method is recognised by comparing its symbol with
 * those the constructor looked up. A rewrite of an access ends in redirect, which takes a null
 * function to mean that the reference stays as written.
 */
#include "frontend/lower/steps/library_refs/library_ref_replacer.h"

#include <utility>
#include <vector>

#include "frontend/link/stdlib_symbols.h"
#include "frontend/lower/kit/program_counts.h"
#include "frontend/lower/kit/transformation_helper.h"
#include "frontend/lower/services/internal_functions/internal_func_generator.h"
#include "frontend/lower/services/tostring/to_string_generator.h"
#include "frontend/type/creation/type_creator.h"
#include "frontend/type/utils/primitive_wrapper_mapper.h"
#include "parser/ast/annotations.h"
#include "parser/ast/global_annotations.h"
#include "parser/ast/queries.h"
#include "parser/ast/symbol_node.h"
#include "parser/ast/visitor.h"
#include "symbol_table/symbol.h"

namespace kelv::frontend {

namespace {

using parser::Node;
using parser::NodeKind;

// A method: a function declared directly in a class or interface.
parser::FunctionDeclaration* methodOf(const SymbolPtr& symbol) {
  // A symbol whose node is not a function, or is a function outside a class or interface, gives
  // null here, and afterMember then leaves the access alone.
  auto* function = parser::nodeAs<parser::FunctionDeclaration>(parser::symbolNode(symbol));
  return function && isClassOrInterfaceMember(function) ? function : nullptr;
}

class FuncSpecializedRefReplacerImpl final : public FuncSpecializedRefReplacer,
                                             private parser::VisitorVisitChildrenByDefault {
 public:
  FuncSpecializedRefReplacerImpl(StdlibSymbols& stdlib, PrimitiveWrapperMapper& wrappers, TransformationHelper& helper,
                                 ToStringGenerator& toStrings, IInternalFuncGenerator& internalFunctions,
                                 const ProgramCounts& programCounts)
      : libraryIncluded_(stdlib.hasStandardLibrary()),
        stdlib_(stdlib),
        wrappers_(wrappers),
        creator_(helper.nodeCreator()),
        toStrings_(toStrings),
        internalFunctions_(internalFunctions),
        programCounts_(programCounts) {
    // Without the library the symbols below stay null and the sort table stays empty. run,
    // beforeCall and afterMember test the same flag before they touch either.
    if (!libraryIncluded_) return;
    sort_ = stdlib.getArraySort();
    logObject_ = stdlib.getConsoleLogObject();
    logExternal_ = stdlib.getConsoleLogExternal();
    errorObject_ = stdlib.getConsoleErrorObject();
    traceObject_ = stdlib.getConsoleTraceObject();
    traceExternal_ = stdlib.getConsoleTraceExternal();
    join_ = stdlib.getArrayJoin();
    joinWithSeparator_ = stdlib.getArrayJoinWithSeparator();
    functionLength_ = stdlib.getFunctionLength();
    const auto console = stdlib.getConsoleClass();
    // If one of these two lookups gives null, convertToStrings returns before it changes a call,
    // and that call keeps its object variant.
    logOfStrings_ = stdlib.findMethodWithArgumentTypes(console, "_log_of_strings", {KelvType::stringType()}, 0);
    errorOfStrings_ = stdlib.findMethodWithArgumentTypes(console, "_error_of_strings", {KelvType::stringType()}, 0);
    // Two sort functions cover the primitives: one for the numeric types, with char among them,
    // and one for bool, external and string. An element type in neither group has no entry, so its
    // sort call is not redirected.
    const auto numbers = stdlib.getArraySortNumbers();
    const auto native = stdlib.getArraySortFullNative();
    for (const KelvType* type :
         {&KelvType::byteType(), &KelvType::signedByteType(), &KelvType::shortType(), &KelvType::unsignedShortType(),
          &KelvType::intType(), &KelvType::unsignedIntType(), &KelvType::doubleType(), &KelvType::charType()}) {
      sorts_[*type] = numbers;
    }
    for (const KelvType* type : {&KelvType::boolType(), &KelvType::externalType(), &KelvType::stringType()}) {
      sorts_[*type] = native;
    }
  }

  void run(Programs& programs) override {
    if (!libraryIncluded_) return;
    for (auto& program : programs) program->accept(*this);
  }

  void afterMember(parser::MemberExpression& node) override {
    // redirect puts an identifier in the property's place, which fits a.b but not a computed
    // access such as a["b"].
    if (!libraryIncluded_ || node.computed || !node.object) return;
    const auto* info = parser::readAnnotation<global_annotation::SymbolInfo>(node);
    if (!info) return;
    const SymbolPtr& symbol = info->symbol;
    auto* method = methodOf(symbol);
    if (!method) return;
    // Compared by name because a class can declare its own toString with its own symbol, so one
    // stored symbol would not cover them.
    if (method->name && method->name->name.str() == "toString") {
      redirect(node, toStrings_.getToStringForReceiver(node));
    } else if (symbol == join_ || symbol == joinWithSeparator_) {
      redirect(node, toStrings_.getJoinForReceiver(node));
    } else if (symbol == sort_) {
      // For an int[] receiver the element type is int, found under the numeric sort; for string[]
      // it is string, found under the native one.
      const auto found = sorts_.find(sortElementType(global_annotation::getTypeOrNone(*node.object)));
      if (found != sorts_.end()) redirect(node, found->second);
    } else if (symbol == functionLength_) {
      // The receiver is either a function type itself or a type that carries the function type as
      // its first type argument. When neither yields a type, the access is left as it is.
      KelvType type = global_annotation::getTypeOrNone(*node.object);
      if (type.getTag() != KelvType::Callable) type = firstTypeArgument(type);
      if (!type.isNone()) redirect(node, internalFunctions_.getFunctionLengthGetter(type));
    }
  }

  void beforeCall(parser::CallExpression& node) override {
    if (!libraryIncluded_) return;
    // Read in place: most calls are none of these, and a copy of the pointer costs more than the test.
    const auto* info = node.callee ? parser::readAnnotation<global_annotation::SymbolInfo>(*node.callee) : nullptr;
    // The null test on this pointer has to stay in both branches: without it, a callee with no
    // symbol would compare equal to a library symbol whose lookup gave null.
    const symbol_table::Symbol* symbol = info ? info->symbol.get() : nullptr;
    if (symbol && (symbol == logObject_.get() || symbol == errorObject_.get())) {
      convertToStrings(node, symbol == logObject_.get() ? logOfStrings_ : errorOfStrings_);
    } else if (symbol && (symbol == traceObject_.get() || symbol == traceExternal_.get())) {
      rewriteTrace(node, symbol == traceObject_.get());
    }
  }

 private:
  using VisitorVisitChildrenByDefault::visit;

  void visit(parser::MemberExpression& node) override {
    // Children first: in a.b.sort the access a.b is settled before sort reads its receiver.
    visitChildren(node);
    afterMember(node);
  }

  void visit(parser::CallExpression& node) override {
    // The call is rewritten before the walk goes into it, so toString accesses and labels added
    // here are visited with the written arguments and can be specialised in turn by afterMember.
    beforeCall(node);
    visitChildren(node);
  }

  static KelvType firstTypeArgument(const KelvType& type) {
    // Missing and empty argument lists both end as the none type, which callers treat as nothing
    // to specialise on.
    const auto& arguments = type.hasTypeArguments() ? type.getTypeArguments() : nullptr;
    return arguments && !arguments->empty() ? arguments->front().type : KelvType();
  }

  static KelvType sortElementType(const KelvType& type) {
    // Built-in array types carry their element type directly; for other types the first type
    // argument stands in. A none result finds no entry in sorts_, so the access stays unchanged.
    switch (type.getTag()) {
      case KelvType::Array:
      case KelvType::MixedArray:
      case KelvType::NestedExternalArray:
        return type.getElementType();
      default:
        return firstTypeArgument(type);
    }
  }

  // The member access now names the function, under a fresh internal name.
  void redirect(parser::MemberExpression& member, const SymbolPtr& function) {
    if (!function) return;
    auto property =
        creator_.createInternalIdentifier(true, member.scope, TypeCreator::typeOfSymbolPtr(function), function);
    // The raw pointer is taken before ownership moves into the member, because the parent link can
    // be set only once the node is in place.
    auto* raw = property.get();
    member.property = std::move(property);
    creator_.setParent(member, *raw);
    // The annotation has to follow the new property, since afterMember and beforeCall decide by
    // this symbol and not by the property's name.
    global_annotation::setSymbol(member, function);
  }

  void redirectCallee(parser::CallExpression& call, const SymbolPtr& function) {
    if (!function || !call.callee) return;
    // A member callee keeps its receiver and changes just its property. Another kind of callee,
    // such as a bare name, has no receiver to keep and is replaced by a full reference.
    if (auto* member = parser::nodeAs<parser::MemberExpression>(call.callee)) {
      redirect(*member, function);
    } else {
      // Built before the assignment below, as it still reads the scope of the old callee, which
      // that assignment destroys.
      auto callee = creator_.createQualifiedReference(function, call.callee->scope);
      call.callee = std::move(callee);
      creator_.setParent(call, *call.callee);
    }
  }

  // log(...Object) and error(...Object): each argument goes through its own toString, and
  // the call takes the string-only variant.
  void convertToStrings(parser::CallExpression& call, const SymbolPtr& stringVariant) {
    if (!stringVariant) return;
    // An array passed for the variadic parameter holds the values: they are not one argument.
    for (const auto& argument : call.arguments) {
      if (argument && tc_annotation::isVariadicArrayArgument(*argument)) return;
    }
    for (auto& argument : call.arguments) {
      if (!argument) continue;
      const KelvType type = global_annotation::getTypeOrNone(*argument);
      // A primitive such as int is looked up through its wrapper class, which is where its
      // toString is declared.
      const KelvType classType = wrappers_.hasWrapper(type) ? wrappers_.wrapType(type) : type;
      const auto toString = stdlib_.getToString(classType);
      // Tested before the argument is moved, so a failed lookup leaves the argument whole in its
      // slot.
      if (!toString) continue;
      auto converted = creator_.createSymbolCall(std::move(argument), toString, {});
      argument = std::move(converted);
      creator_.setParent(call, *argument);
    }
    redirectCallee(call, stringVariant);
    if (call.callee) {
      // The callee still carries the type of the variant that takes objects. It is reset so that
      // later reads of its type agree with the string arguments.
      global_annotation::setType(
          *call.callee, TypeCreator::makeCallable(KelvType::voidType(), {KelvType::stringType()}, {"messages"}, 0));
    }
  }

  // trace(...) prints like log(...) after a label naming where it was called.
  void rewriteTrace(parser::CallExpression& call, bool ofObjects) {
    const common::SourceLocation& location = call.getLocation();
    std::string label = "<internal>";
    if (!common::SourceLocation::hasUnknownColumn(location)) {
      label = sourceGroupName(programCounts_, location) + ":" + std::to_string(location.startLine) + ":" +
              std::to_string(location.startColumn) + ":";
    }
    auto literal = creator_.createStringLiteral(label, call.scope);
    auto* raw = literal.get();
    // Added before the conversion below, so the label is handled as the first message and the
    // written arguments keep their order after it.
    call.arguments.insert(call.arguments.begin(), std::move(literal));
    creator_.setParent(call, *raw);
    if (ofObjects) {
      // The plain object log is set first, because convertToStrings may back out without touching
      // the callee; the call then still goes to log and not to trace.
      redirectCallee(call, logObject_);
      convertToStrings(call, logOfStrings_);
    } else {
      // The external variant takes its arguments unconverted, so after the label is added a new
      // callee is enough.
      redirectCallee(call, logExternal_);
    }
  }

  bool libraryIncluded_;
  // These are references, so the objects handed to create must outlive the replacer.
  StdlibSymbols& stdlib_;
  PrimitiveWrapperMapper& wrappers_;
  TypedNodeCreator& creator_;
  ToStringGenerator& toStrings_;
  IInternalFuncGenerator& internalFunctions_;
  const ProgramCounts& programCounts_;
  SymbolPtr sort_;
  SymbolPtr logObject_;
  SymbolPtr logExternal_;
  SymbolPtr errorObject_;
  SymbolPtr traceObject_;
  SymbolPtr traceExternal_;
  SymbolPtr join_;
  SymbolPtr joinWithSeparator_;
  SymbolPtr functionLength_;
  SymbolPtr logOfStrings_;
  SymbolPtr errorOfStrings_;
  // Maps the static element type to its sort function. Filled in the constructor and just read
  // afterwards.
  std::unordered_map<KelvType, SymbolPtr> sorts_;
};

}  // namespace

std::unique_ptr<FuncSpecializedRefReplacer> FuncSpecializedRefReplacer::create(
    StdlibSymbols& stdlib, PrimitiveWrapperMapper& wrappers, TransformationHelper& context,
    ToStringGenerator& toStrings, IInternalFuncGenerator& internalFunctions,
    const std::unordered_map<std::string, int>& programCounts) {
  return std::make_unique<FuncSpecializedRefReplacerImpl>(stdlib, wrappers, context, toStrings, internalFunctions,
                                                          programCounts);
}

}  // namespace kelv::frontend
