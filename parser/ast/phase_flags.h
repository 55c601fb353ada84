#pragma once
#include "parser/ast/global_annotations.h"
#include "parser/ast/transformation_annotations.h"

// The letter-named (and the plainly named) flags of the shared annotations, by what each means
// for the phase that sets it. Phases set and read them through these names only.
namespace kelv::frontend::phase_flags {

// Expression flag A, set with the directive marks (`markUnsafeCast`, `markAllowPrivate`,
// `markDceFlag`): a directive call, which stands for its last argument.
inline void markDirectiveCall(parser::Node& call) { global_annotation::setExpressionFlagA(call); }
inline bool isDirectiveCall(const parser::Node& call) { return global_annotation::getExpressionFlagA(call); }

// Expression flag B, set by the expression splitter: the call of the function it wrapped around
// an expression that needs statements. The value is the function's return; its statements run
// where the call is.
inline void markSplitWrapperCall(parser::Node& call) { global_annotation::setExpressionFlagB(call); }
inline bool isSplitWrapperCall(const parser::Node& call) { return global_annotation::getExpressionFlagB(call); }

// The lowering's expression flag B, set by the expression splitter on the function of such a
// call: its parameters get no conversions on entry.
inline void markSplitWrapperFunction(parser::Node& function) {
  transformation_annotation::setExpressionInfoFlagB(function);
}
inline bool isSplitWrapperFunction(const parser::Node& function) {
  return transformation_annotation::expressionInfoFlagB(function);
}

// Function flag A, set by the this-usage marking: `this` of the function is read in a nested
// function or a method value inside it, so the main lowering declares an alias of it.
inline void markNeedsThisAlias(parser::Node& function) { transformation_annotation::setFunctionInfoFlagA(function); }
inline bool needsThisAlias(const parser::Node& function) {
  return transformation_annotation::functionInfoFlagA(function);
}

// Function flag B, set by the call inliner: a method whose body moved into a free function (the
// function info's value, which takes the wrapped value first); the method delegates to it.
inline void markDelegatesToFreeVersion(parser::Node& method) {
  transformation_annotation::setFunctionInfoFlagB(method);
}
inline bool delegatesToFreeVersion(const parser::Node& method) {
  return transformation_annotation::functionInfoFlagB(method);
}

// The global function flag, set with the type checker's mark of an overloaded function and by
// the override checks on each method such a function overrides: the code generator names the
// function by its mangled signature.
inline void markNamedBySignature(parser::Node& function) { global_annotation::setFunctionFlag(function); }
inline bool isNamedBySignature(const parser::Node& function) { return global_annotation::getFunctionFlag(function); }

}  // namespace kelv::frontend::phase_flags
