// Type flows seen by the usage analysis: they mark nothing, they only record which types meet.
#include <algorithm>
#include <map>

#include "frontend/dce/dce_impl.h"
#include "frontend/link/stdlib_symbols.h"
#include "frontend/type/creation/type_creator.h"
#include "frontend/type/type_objects.h"
#include "parser/ast/annotations.h"
#include "parser/ast/global_annotations.h"
#include "parser/ast/queries.h"
#include "parser/ast/symbol_node.h"
#include "symbol_table/symbol.h"
#include "symbol_table/symbol_casts.h"

namespace kelv::frontend {

namespace ga = global_annotation;
using parser::NodeKind;

namespace {

const symbol_table::Symbol* structSymbolOf(const KelvType& type) {
  return type.getTag() == KelvType::Struct ? type.getStructObj().symbol.get() : nullptr;
}

// Whether unifyTypes can unite anything with a value of this type: only classes, generic
// parameters and arrays, under any optional layers.
bool mayUnify(const KelvType& type) {
  const KelvType* t = &type;
  while (t->getTag() == KelvType::Optional) t = &t->stripOptional();
  const std::uint32_t tag = t->getTag();
  return tag == KelvType::Struct || tag == KelvType::GenericParameter || tag == KelvType::Array;
}

}  // namespace

void Dce::PImpl::recordFlow(parser::Node* expression, const KelvType& target) {
  if (!expression || mode_ == UsageMode) return;
  // The target is tested first: most flows reach a type that unites with nothing, and the
  // source's type is then never looked up.
  if (mode_ == AnalyzeMode) {
    if (mayUnify(target)) unifyTypes(ga::getTypeOrNone(*expression), target);
    return;
  }
  if (!stdlib_.isObjectType(target) && !stdlib_.isDictionaryType(target)) return;
  const KelvType& source = ga::getTypeOrNone(*expression);
  if (source == target || !stdlib_.isDictionaryType(source)) return;
  // Arguments of calls never make a dictionary flow: the callee may take it apart.
  if (auto* call = parser::nodeAs<parser::CallExpression>(expression->parent);
      call && call->callee.get() != expression) {
    return;
  }
  typeUnifier_.unite(source, target);
}

// The type classes are the analysis' answer; the first run hands on only its dictionary
// flows and multiply implemented interfaces, so it unites nothing.
void Dce::PImpl::unifyTypes(const KelvType& first, const KelvType& second) {
  if (mode_ != AnalyzeMode) return;
  const KelvType* a = &first;
  const KelvType* b = &second;
  while (a->getTag() == KelvType::Optional || b->getTag() == KelvType::Optional) {
    if (a->getTag() == KelvType::Optional) a = &a->stripOptional();
    if (b->getTag() == KelvType::Optional) b = &b->stripOptional();
  }
  const std::uint32_t ta = a->getTag();
  const std::uint32_t tb = b->getTag();
  if (ta == KelvType::Struct && tb == KelvType::Struct && a->hasTypeArguments() && b->hasTypeArguments() &&
      structSymbolOf(*a) == structSymbolOf(*b)) {
    const auto& argsA = *a->getTypeArguments();
    const auto& argsB = *b->getTypeArguments();
    if (!argsA.empty() && argsA.size() == argsB.size()) {
      for (std::size_t i = 0; i < argsA.size(); ++i) unifyTypes(argsA[i].type, argsB[i].type);
    }
  }
  if ((ta == KelvType::GenericParameter && tb == KelvType::Struct) ||
      (tb == KelvType::GenericParameter && ta == KelvType::Struct)) {
    result_.uniteTypes(*a, *b);
    return;
  }
  if (ta == KelvType::Array && tb == KelvType::Array) {
    unifyTypes(a->getElementType(), b->getElementType());
    return;
  }
  if (ta == KelvType::Struct && tb == KelvType::Struct) {
    const symbol_table::Struct* sa = a->getStructObj().symbol.get();
    const symbol_table::Struct* sb = b->getStructObj().symbol.get();
    if (inherits(sb, sa) || inherits(sa, sb)) result_.uniteTypes(*a, *b);
  }
}

void Dce::PImpl::recordConversionPair(parser::Node& node) {
  if (mode_ != AnalyzeMode) return;
  const auto* pair = annotation::getBinExprResultTypes(node);
  if (pair) unifyTypes(pair->second, pair->first);
}

void Dce::PImpl::unifyGenericArguments(parser::Node* base, std::vector<std::unique_ptr<parser::Type>>& typeArguments) {
  if (mode_ != AnalyzeMode || !base) return;
  const symbol_table::Symbol* symbol = ga::getSymbol(*base).get();
  if (!symbol) return;
  const std::uint32_t tag = ga::getTypeOrNone(*base).getTag();
  if (tag != KelvType::Callable && tag != KelvType::Struct) return;
  parser::GenericParameterList* parameters = getGenericParameters(*symbol);
  if (!parameters) return;
  const std::size_t count = std::min(parameters->size(), typeArguments.size());
  for (std::size_t i = 0; i < count; ++i) {
    if (!typeArguments[i] || !(*parameters)[i] || !(*parameters)[i]->symbol) continue;
    unifyTypes(ga::getTypeOrNone(*typeArguments[i]), TypeCreator::typeOfSymbol(*(*parameters)[i]->symbol));
  }
}

// Each argument meets its parameter's type; the arguments a variadic parameter takes meet its
// element type. Read in place: the expanded list getParameterTypes makes for such a call is an
// allocation per call of every variadic function the walk reaches.
void Dce::PImpl::recordArgumentFlows(const KelvType& calleeType,
                                     std::vector<std::unique_ptr<parser::Expression>>& arguments) {
  if (mode_ == UsageMode || calleeType.getTag() != KelvType::Callable) return;
  const type::Callable& callee = calleeType.getCallableObj();
  const TypeVector& parameters = *callee.parameterTypes;
  const std::size_t n = parameters.size();
  const std::size_t count = arguments.size();
  const std::size_t variadic = callee.variadicIndex;
  if (variadic == KelvType::kNoVariadic || variadic >= n || count + 1 < n) {
    for (std::size_t i = 0; i < std::min(n, count); ++i) recordFlow(arguments[i].get(), parameters[i]);
    return;
  }
  // count >= n - 1: the variadic element stands for count - n + 1 arguments.
  const std::size_t repeated = count - n + 1;
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t parameter = i < variadic ? i : i < variadic + repeated ? variadic : i + n - count;
    recordFlow(arguments[i].get(), parameters[parameter]);
  }
}

void Dce::PImpl::computeImplementedTypes(symbol_table::Symbol* structSymbol) {
  if (mode_ != RunMode || !structSymbol || implementedTypes_.count(structSymbol) != 0) return;
  implementedTypes_[structSymbol];  // an entry first: a hierarchy is walked once
  auto* declaration = parser::symbolNode(*structSymbol);
  parser::Structure* structure = declaration ? parser::asStructure(*declaration) : nullptr;
  if (!structure) return;
  std::vector<KelvType> types;
  auto add = [&types](const KelvType& type) {
    if (std::find(types.begin(), types.end(), type) == types.end()) types.push_back(type);
  };
  for (auto& typeNode : structure->inherits) {
    if (!typeNode) continue;
    const KelvType& type = ga::getTypeOrNone(*typeNode);
    if (type.getTag() != KelvType::Struct) continue;
    symbol_table::Symbol* base = type.getStructObj().symbol.get();
    computeImplementedTypes(base);
    add(type);
    for (const KelvType& inherited : implementedTypes_[base]) add(inherited);
  }
  implementedTypes_[structSymbol] = types;
  if (structSymbol->kind != symbol_table::ClassKind) return;
  std::map<std::uint64_t, std::pair<const symbol_table::Symbol*, std::size_t>> perSymbol;  // in order of appearance
  std::unordered_map<const symbol_table::Symbol*, std::uint64_t> order;
  for (const KelvType& type : types) {
    const symbol_table::Symbol* symbol = structSymbolOf(type);
    auto [it, fresh] = order.emplace(symbol, order.size());
    auto& entry = perSymbol[it->second];
    entry.first = symbol;
    ++entry.second;
    (void)fresh;
  }
  for (const auto& [index, entry] : perSymbol) {
    (void)index;
    if (entry.first && entry.first->kind == symbol_table::InterfaceKind && entry.second > 1) {
      multiImplInfo_->addMultiImplInterface(parser::symbolNode(*entry.first));
    }
  }
}

// `this` that does more than reach a member of its class (it is passed, stored, returned or
// tested) may be an object of any subclass whose methods came from that class.
void Dce::PImpl::recordEscapingThis(parser::ThisExpression& node) {
  if (mode_ != AnalyzeMode || ga::getTypeOrNone(node).getTag() == KelvType::Callable) return;
  const parser::Node* parent = node.parent;
  if (const auto* member = parser::nodeAs<parser::MemberExpression>(parent); member && member->object.get() == &node) {
    return;
  }
  auto [cls, classSymbol] = parser::findEnclosingClass(&node);
  if (cls && classSymbol) escapingThisClasses_.insert(classSymbol.get());
}

// Each live class below a class whose `this` escapes is used as that class: found by a walk
// down from the escaping class, united in the order the classes were marked.
void Dce::PImpl::uniteEscapingClasses() {
  if (escapingThisClasses_.empty()) return;
  std::unordered_map<const symbol_table::Struct*, std::vector<std::uint32_t>> markedAt;
  for (std::size_t i = 0; i < markedClasses_.size(); ++i) {
    auto* marked = symbol_table::asStruct(markedClasses_[i]);
    if (!marked) continue;
    markedAt[marked].push_back(static_cast<std::uint32_t>(i));
    hierarchy_.add(marked);
  }
  for (symbol_table::Symbol* escaping : escapingThisClasses_) {
    auto* base = symbol_table::asStruct(escaping);
    if (!base) continue;
    positions_.clear();
    hierarchy_.forEachDerived(base, [&](const symbol_table::Struct* derived) {
      if (derived == base) return;
      auto at = markedAt.find(derived);
      if (at != markedAt.end()) positions_.insert(positions_.end(), at->second.begin(), at->second.end());
    });
    std::sort(positions_.begin(), positions_.end());
    for (const std::uint32_t position : positions_) {
      auto* derived = static_cast<symbol_table::Struct*>(markedClasses_[position]);
      result_.uniteTypes(TypeCreator::typeOfSymbol(*derived), TypeCreator::typeOfSymbol(*base));
    }
  }
}

}  // namespace kelv::frontend
