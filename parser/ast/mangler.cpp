/*
 * Turns type, parameter and function nodes into flat strings built from the names and shapes in
 * the tree. A visitor walks a type and collects tokens, which are joined with underscores. A
 * parameter puts its modifier texts before its type, and a function sets its parameters between PB
 * and PE after the return type and name.
 */
#include "parser/ast/mangler.h"

#include <algorithm>

#include "common/string_utils.h"
#include "parser/ast/operators.h"
#include "parser/ast/queries.h"
#include "parser/ast/visitor.h"

namespace kelv::frontend {
namespace {

using namespace parser;

// Tokens pile up in visiting order and are not cleared, so each mangling needs a fresh visitor.
class TypeMangler : public VisitorAssertByDefault {
 public:
  using VisitorAssertByDefault::visit;

  void visit(IdentifierType& node) override {
    // Every synthetic name gives the same token, so its spelling does not reach the result.
    if (common::isSyntheticName(node.name)) {
      tokens.emplace_back("a");
      return;
    }
    std::string name = node.name;
    std::replace(name.begin(), name.end(), ' ', '_');
    tokens.push_back(std::move(name));
  }

  void visit(MemberedType& node) override {
    visitChildNode(node.base.get());
    visitChildNode(node.member.get());
  }

  void visit(ArrayType& node) override {
    visitChildNode(node.elementType.get());
    // The element comes first: int with 2 dimensions gives int_2AR.
    tokens.push_back(std::to_string(node.dimensions) + "AR");
  }

  void visit(NullableType& node) override {
    visitChildNode(node.type.get());
    tokens.emplace_back("NL");
  }

  void visit(ExistentType& node) override {
    visitChildNode(node.type.get());
    tokens.emplace_back("EX");
  }

  void visit(GenericInstantiationType& node) override {
    // CB and CE mark where nested arguments end: Map with arguments A and B gives CB_Map_A_B_CE.
    tokens.emplace_back("CB");
    visitChildNode(node.base.get());
    for (auto& argument : node.genericArguments) visitChildNode(argument.get());
    tokens.emplace_back("CE");
  }

  void visit(CallbackType& node) override {
    visitChildNode(node.returnType.get());
    tokens.emplace_back("GAB");
    for (std::size_t i = 0; i < node.cbParams.size(); ++i) {
      // An index that matches no parameter adds no V.
      if (static_cast<std::int64_t>(i) == node.variadicIndex) tokens.emplace_back("V");
      visitChildNode(node.cbParams[i].get());
    }
    tokens.emplace_back("GAE");
  }

  std::vector<std::string> tokens;
};

}  // namespace

std::string mangleType(Type& type) {
  TypeMangler mangler;
  type.accept(mangler);
  return common::join(mangler.tokens, "_");
}

std::string mangleParameter(Parameter& parameter) {
  if (auto* modifier = dynamic_cast<ParameterModifier*>(&parameter)) {
    std::string text = modifierText(modifier->modifier) + "_";
    return modifier->modified ? text + mangleParameter(*modifier->modified) : text;
  }
  // The cast is unchecked: whatever is not a modifier must be a FormalParameter.
  auto& formal = static_cast<FormalParameter&>(parameter);
  return formal.type ? mangleType(*formal.type) : std::string();
}

std::string mangleFunctionName(const std::string& name, Type* returnType,
                               std::vector<std::unique_ptr<Parameter>>& params) {
  std::string text = returnType ? mangleType(*returnType) : std::string();
  text += "_" + name + "_PB_";
  for (auto& parameter : params) {
    auto* formal = dynamic_cast<FormalParameter*>(stripParameterModifiers(parameter.get()));
    // mangleParameter leaves out the variadic flag, so V is added here, ahead of any modifier
    // text: void f with one variadic int gives void_f_PB_Vint_PE.
    if (formal != nullptr && formal->variadic) text += "V";
    text += mangleParameter(*parameter) + "_";
  }
  return text + "PE";
}

std::string mangleFunctionDeclaration(FunctionDeclaration& function) {
  // A function without a name keeps both underscores: returning void with no parameters, it gives
  // void__PB_PE.
  return mangleFunctionName(function.name ? function.name->name.str() : std::string(), function.returnType.get(),
                            function.params);
}

}  // namespace kelv::frontend
