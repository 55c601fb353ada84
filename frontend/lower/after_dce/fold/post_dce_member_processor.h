#pragma once
#include "parser/ast/nodes.h"

namespace kelv::frontend {

class StdlibSymbols;
class ModifiersResolver;
class TransformationHelper;
class TypedNodeCreator;
struct DceResult;

// Folds one base class into one live subclass: the subclass takes links to the base's
// methods and copies of its prototype fields, skips the base's trivial constructor, and
// derives from the base's own base afterwards (or from nothing). The base's declaration and
// symbol stay as they are.
class PostDceMemberProcessor {
 public:
  PostDceMemberProcessor(StdlibSymbols& stdlib, ModifiersResolver& modifiers, TransformationHelper& helper,
                         DceResult& state);

  // False when the base must stay (an exception class): the walk up the chain stops there.
  bool processClass(parser::ClassDeclaration& base, parser::ClassDeclaration& derived);

 private:
  void linkMethod(parser::ClassDeclaration& base, parser::ClassDeclaration& derived,
                  parser::FunctionDeclaration& function);
  // Whether the subclass already holds an override of the virtual method.
  bool holdsOverrideOf(parser::ClassDeclaration& derived, parser::FunctionDeclaration& function) const;
  void copyPrototypeField(parser::ClassDeclaration& base, parser::ClassDeclaration& derived,
                          const parser::Statement& member);
  bool initializesFields(parser::ClassDeclaration& declaration) const;
  void rewriteDelegation(parser::ClassDeclaration& base, parser::ClassDeclaration& derived);
  void repointBase(parser::ClassDeclaration& base, parser::ClassDeclaration& derived);
  void detachBase(parser::ClassDeclaration& derived);
  void appendMember(parser::ClassDeclaration& derived, std::unique_ptr<parser::Statement> member);

  StdlibSymbols& stdlib_;
  ModifiersResolver& modifiers_;
  TransformationHelper& helper_;
  TypedNodeCreator& nodes_;
  DceResult& state_;
};

}  // namespace kelv::frontend
