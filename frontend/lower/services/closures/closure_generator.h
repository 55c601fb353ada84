#pragma once
#include <memory>

namespace kelv::parser {
struct Node;
struct Expression;
struct MemberExpression;
struct GenericInstantiation;
}  // namespace kelv::parser

namespace kelv::frontend {

class StdlibSymbols;
class ModifiersResolver;
class ITypeUtils;
class TransformationHelper;

// Turns a method read as a value (f = obj.method) into a function bound to its object.
class IClosureGenerator {
 public:
  virtual ~IClosureGenerator() = default;
  // A non-computed access to an instance method (neither static nor property) that is not called.
  virtual bool needsClosure(const parser::MemberExpression& member) = 0;
  // Replaces the member access held in slot by the forwarding function; currentMethod is the
  // innermost enclosing constructor or method, needed when the object holds `this` or `super`.
  virtual void generateClosure(parser::MemberExpression& member, parser::Node* currentMethod,
                               std::unique_ptr<parser::Expression>& slot) = 0;
  // A generic function or method read with its type arguments and not called (g<int>,
  // obj.m<int>, C.s<int>): the value forwards to a call that carries them, so that the call
  // passes their descriptors. A method's access inside one gets no closure of its own.
  virtual bool needsInstantiationClosure(const parser::GenericInstantiation& instantiation) = 0;
  virtual void generateInstantiationClosure(parser::GenericInstantiation& instantiation, parser::Node* currentMethod,
                                            std::unique_ptr<parser::Expression>& slot) = 0;
};

std::unique_ptr<IClosureGenerator> createClosureGenerator(StdlibSymbols& stdlib, ModifiersResolver& modifiers,
                                                          ITypeUtils& typeUtils, TransformationHelper& helper);

}  // namespace kelv::frontend
