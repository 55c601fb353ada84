/*
 * Answers the questions later phases put to a finished usage analysis: whether a declaration was
 * kept, which constructor of a class is in use, whether a class must carry its name, and which
 * types ever met. Use is membership in one set of nodes; meeting is a union-find, so it carries
 * over from one pair to the next: uniting A with B and B with C puts A and C together. The
 * dictionary part works on whole types instead of symbols and first brings them to one form, so
 * that spellings differing in variance share an entry. The answers hold only after the walk has
 * filled these sets, and reset() must come before a new one.
 */
#include "frontend/dce/dce_result.h"

#include "frontend/link/stdlib_symbols.h"
#include "frontend/type/creation/type_creator.h"
#include "frontend/type/type_objects.h"
#include "parser/ast/annotations.h"
#include "parser/ast/nodes.h"
#include "parser/ast/symbol_node.h"
#include "symbol_table/scope.h"
#include "symbol_table/symbol.h"
#include "symbol_table/symbol_casts.h"

namespace kelv::frontend {

namespace {

// A class or interface type is identified by its symbol, a generic parameter by its own.
const symbol_table::Symbol* typeIdentity(const KelvType& type) {
  // Optional layers are peeled off, however many, so an optional Foo and a plain Foo have one
  // identity. Arrays, callables and primitives have none.
  const KelvType* t = &type;
  while (t->getTag() == KelvType::Optional) t = &t->stripOptional();
  if (t->getTag() == KelvType::GenericParameter) return t->getGenericParameterObj().symbol.get();
  if (t->getTag() == KelvType::Struct) return t->getStructObj().symbol.get();
  return nullptr;
}

}  // namespace

bool DceResult::anyUsed(const parser::VariableDeclaration& declaration) const {
  for (const auto& declarator : declaration.declarations) {
    if (isUsed(declarator.get())) return true;
  }
  return false;
}

bool DceResult::isModuleUsed(const parser::ModuleDeclaration& module) const {
  const parser::Node* canonical = annotation::getModuleInfoValue(module);
  // Without a recorded canonical declaration the module stands for itself.
  return isUsed(canonical ? canonical : &module);
}

parser::Node* DceResult::usedConstructor(const symbol_table::Symbol& classSymbol) const {
  const auto* cls = symbol_table::asMembered(&classSymbol);
  if (!cls || !cls->memberScope) return nullptr;
  std::shared_ptr<symbol_table::Symbol> constructor = cls->memberScope->find("<this>");
  if (!constructor) return nullptr;
  if (constructor->kind == symbol_table::OverloadedKind) {
    // Overloads are tried in the order of the set, so with several in use the first is returned.
    for (const auto& overload : symbol_table::getOverloadSetDirect(*constructor)) {
      auto* node = parser::symbolNode(*overload);
      if (isUsed(node)) return node;
    }
    return nullptr;
  }
  auto* node = parser::symbolNode(*constructor);
  return isUsed(node) ? node : nullptr;
}

void DceResult::uniteTypes(const KelvType& a, const KelvType& b) {
  const symbol_table::Symbol* ia = typeIdentity(a);
  const symbol_table::Symbol* ib = typeIdentity(b);
  // A pair in which either side has no identity is dropped: nothing is recorded for the other
  // side.
  if (!ia || !ib) return;
  typeClasses.uniteValues(ia, ib);
}

bool DceResult::sameTypeClass(const symbol_table::Symbol* a, const symbol_table::Symbol* b) const {
  return typeClasses.sameSetValues(a, b);
}

// One read through an arbitrary object makes every class need its name. With reads through `this`
// of exceptions alone, just the exception class and those inheriting from it do.
bool DceResult::needsClassName(const symbol_table::Symbol& classSymbol) const {
  if (everyClassNameRead) return true;
  if (!exceptionClassNamesRead || exceptionClass == nullptr) return false;
  // Exception classes are never folded into others: the hierarchy is still the checked one.
  const symbol_table::Struct* cls = symbol_table::asStruct(&classSymbol);
  return &classSymbol == exceptionClass || (cls != nullptr && cls->inheritsFrom(symbol_table::asStruct(exceptionClass)));
}

// exceptionClass keeps its value, which needsClassName looks at only once exceptionClassNamesRead
// is set again.
void DceResult::reset() {
  exceptionClassNamesRead = false;
  everyClassNameRead = false;
  liveDerivedClassCount = 0;
  needsHasOwnProperty = false;
  liveClassesInDeclarationBodies = false;
  hierarchySteps = 0;
  usedNodes.clearKeepingSlots();
  typeClasses.clear();
}

KelvType TypeUnifier::normalize(const KelvType& type) const {
  if (!stdlib_ || !stdlib_->isDictionaryType(type) || !type.hasTypeArguments()) return type;
  const auto& arguments = *type.getTypeArguments();
  // A dictionary with a wildcard argument, such as one of `? extends T`, becomes the invariant
  // dictionary of T; an invariant one is returned as it is.
  if (arguments.empty() || arguments.front().variance == NoVariance) return type;
  return TypeCreator::instantiateStruct(type.getSymbol(), arguments.front().type, NoVariance);
}

void TypeUnifier::unite(const KelvType& a, const KelvType& b) { types_.uniteValues(normalize(a), normalize(b)); }

bool TypeUnifier::isApartFromObject(const KelvType& type) const {
  if (!stdlib_ || !stdlib_->hasStandardLibrary() || !stdlib_->isDictionaryType(type)) return false;
  auto it = types_.indexOf.find(normalize(type));
  auto object = types_.indexOf.find(stdlib_->getObjectType());
  // A type that was never united with anything has no index, and so cannot have met Object.
  // Looking it up with find also keeps a mere question from adding an entry.
  if (it == types_.indexOf.end() || object == types_.indexOf.end()) return true;
  return !types_.sameSet(it->second, object->second);
}

}  // namespace kelv::frontend
