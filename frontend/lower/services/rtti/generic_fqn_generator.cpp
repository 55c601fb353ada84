/*
 * Builds the tree of a string concatenation that yields a type's full name at run time. The fixed
 * pieces become literals, while the names of type arguments are read from descriptors that the
 * caller's IRefToRttiGen supplies. The pieces are gathered in a list, joined from left to right,
 * and followed by a suffix if the type is Optional.
 */
#include "frontend/lower/services/rtti/generic_fqn_generator.h"

#include <utility>
#include <vector>

#include "frontend/lower/kit/transformation_helper.h"
#include "frontend/lower/kit/typed_node_creator.h"
#include "frontend/lower/services/rtti/rtti_generator_helper.h"
#include "frontend/type/kelv_type.h"
#include "frontend/type/type_objects.h"
#include "parser/ast/nodes.h"
#include "symbol_table/symbol.h"

namespace kelv::frontend::generic_fqn_generator {

namespace {

// Kinds other than Nullable and Existent get both marks.
const char* optionalSuffix(std::uint32_t kind) {
  switch (kind) {
    case type::Optional::Nullable:
      return "?";
    case type::Optional::Existent:
      return "+";
    default:
      return "?+";
  }
}

// The last part of a dotted name.
std::string ownName(const std::string& name) {
  // "System.Object" gives "Object"; a name without a dot is returned whole.
  auto dot = name.rfind('.');
  return dot == std::string::npos ? name : name.substr(dot + 1);
}

}  // namespace

// For Box<int> the result is "Box" + "<" + the full name held by the descriptor of int + ">".
// Since an argument's name comes from its own descriptor, nested arguments and their suffixes need
// no handling here.
std::unique_ptr<parser::Expression> generateFqnExpression(const KelvType& type, IRefToRttiGen& descriptors,
                                                          const std::weak_ptr<symbol_table::Scope>& scope,
                                                          TransformationHelper& helper) {
  TypedNodeCreator& nodes = helper.nodeCreator();
  // Chooses the pieces, whereas the descriptors are asked for with the type as given, its Optional
  // included.
  const KelvType& bare = type.stripOptional();
  // The scope found once for all the literals of the name.
  symbol_table::ScopeHandle literalScope;
  literalScope = scope;
  std::vector<std::unique_ptr<parser::Expression>> parts;
  if (bare.getTag() == KelvType::Array) {
    // The element's name (one dimension less) and one pair of brackets.
    parts.push_back(helper.createInternalMemberAccess(descriptors.typeArgumentDescriptor(type, 0, scope), FullNameKind,
                                                      KelvType::stringType()));
    parts.push_back(nodes.createStringLiteral("[]", literalScope));
  } else if (!bare.isStruct()) {
    // Nothing in such a name depends on a type argument handled here, so one literal is enough.
    parts.push_back(nodes.createStringLiteral(bare.toString(), literalScope));
  } else {
    auto symbol = bare.getSymbol();
    const std::uint64_t count = bare.getGenericParameterCount();
    // Name, "<", the arguments with a separator between each two, ">".
    parts.reserve(count == 0 ? 3 : 2 * count + 2);
    parts.push_back(nodes.createStringLiteral(symbol ? ownName(symbol->name) : bare.toString(), literalScope));
    parts.push_back(nodes.createStringLiteral("<", literalScope));
    for (std::uint64_t i = 0; i < count; ++i) {
      if (i > 0) parts.push_back(nodes.createStringLiteral(", ", literalScope));
      parts.push_back(helper.createInternalMemberAccess(descriptors.typeArgumentDescriptor(type, i, scope),
                                                        FullNameKind, KelvType::stringType()));
    }
    parts.push_back(nodes.createStringLiteral(">", literalScope));
  }
  // Each branch above adds at least one piece, so front() exists.
  std::unique_ptr<parser::Expression> result = std::move(parts.front());
  for (std::size_t i = 1; i < parts.size(); ++i) {
    result = nodes.createBinaryExpression(parser::BinaryExpression::Add, std::move(result), std::move(parts[i]),
                                          KelvType::stringType());
  }
  // A caller that decides at run time must still pass an Optional type: for any other the test is
  // not built.
  if (type.getTag() != KelvType::Optional) return result;
  std::unique_ptr<parser::Expression> suffix;
  // The run-time test chooses only between "?" and no suffix; the other kinds are told apart only
  // when the suffix is fixed here.
  if (descriptors.isOptionalAtRunTime()) {
    suffix =
        nodes.createConditionalExpression(descriptors.createOptionalTest(scope), nodes.createStringLiteral("?", scope),
                                          nodes.createEmptyStringLiteral(scope), KelvType::stringType());
  } else {
    suffix = nodes.createStringLiteral(optionalSuffix(type.getOptionalKind()), scope);
  }
  return nodes.createBinaryExpression(parser::BinaryExpression::Add, std::move(result), std::move(suffix),
                                      KelvType::stringType());
}

}  // namespace kelv::frontend::generic_fqn_generator
