/*
 * Tracks what encloses the current read position and which type names have been declared. Each
 * push adds a kind, and for a named construct also a scope, and returns a guard whose end takes
 * them off again, so guards must end in reverse order. Declared names outlive their scopes: a pop
 * leaves them in the sets. Type lookups go through a small answer cache, then a filter on the last
 * part of the name, and then the sets.
 */
#include "parser/parse_context.h"

namespace kelv::parser {

namespace {

bool isNamed(ContextKind kind) {
  return kind == ContextKind::Module || kind == ContextKind::Class || kind == ContextKind::Interface;
}

}  // namespace

void ContextGuard::pop() {
  if (!context_) return;
  context_->pop();
  // Cleared so that the destructor does not pop a second time after an explicit call.
  context_ = nullptr;
}

LabelGuard::~LabelGuard() {
  if (!context_) return;
  if (restoresSet_) {
    context_->labels = std::move(previous_);
  } else {
    context_->labels.erase(label_);
  }
}

ContextGuard ParseContext::push(ContextKind kind) {
  kinds.push_back(kind);
  top_ = kind;
  return ContextGuard(this);
}

void ParseContext::noteInnermostScope() {
  if (scopes.empty()) return;
  const auto dot = scopes.back().name.rfind('.');
  innermostSimpleStart_ = dot == std::string::npos ? 0 : dot + 1;
}

ContextGuard ParseContext::pushNamed(ContextKind kind, const std::string& name) {
  std::string fullName;
  // With scopes a.b and C open, a class D is declared as a.b.C.D, and its simple name is D.
  for (const auto& scope : scopes) fullName += scope.name + ".";
  fullName += name;
  kinds.push_back(kind);
  scopes.push_back({name, kind});
  top_ = kind;
  noteInnermostScope();
  ++namedScopeChanges_;
  declaredNames.insert(std::move(fullName));
  const auto dot = name.rfind('.');
  const std::string simple = dot == std::string::npos ? name : name.substr(dot + 1);
  // Counted only when new, so that the count equals the set's size as long as names come through
  // here; maybeSimpleName relies on the filter only while the two agree.
  if (declaredSimpleNames.insert(simple).second) {
    simpleNameFilter_.add(simple.data(), simple.size());
    ++simpleNamesNoted_;
  }
  return ContextGuard(this);
}

void ParseContext::pop() {
  if (kinds.empty()) return;
  const ContextKind kind = kinds.back();
  kinds.pop_back();
  // A module, class or interface kind must have come from pushNamed; a plain push of one would
  // take an outer scope away here.
  if (isNamed(kind) && !scopes.empty()) {
    scopes.pop_back();
    ++namedScopeChanges_;
    noteInnermostScope();
  }
  top_ = kinds.empty() ? ContextKind::Program : kinds.back();
}

bool ParseContext::isInFunction() const {
  for (ContextKind kind : kinds) {
    if (kind == ContextKind::Function) return true;
  }
  return false;
}

bool ParseContext::innermostBeforeFunction(ContextKind wanted) const {
  // Walks outward and stops at the nearest function: inside a function body, a loop around that
  // function does not count.
  for (auto it = kinds.rbegin(); it != kinds.rend(); ++it) {
    if (*it == wanted) return true;
    if (*it == ContextKind::Function) return false;
  }
  return false;
}

bool ParseContext::canHoldStatement() const {
  const ContextKind kind = top();
  return !isNamed(kind);
}

std::string_view ParseContext::currentClassNameView() const {
  if (!isInClass() || scopes.empty()) return {};
  return std::string_view(scopes.back().name).substr(innermostSimpleStart_);
}

bool ParseContext::maybeSimpleName(const char* text, std::size_t size) const {
  if (simpleNamesNoted_ != declaredSimpleNames.size()) return true;
  return simpleNameFilter_.mayContain(text, size);
}

bool ParseContext::isKnownTypeName(const std::string& name) const {
  // The change count catches what sizes cannot: leaving one class and entering another keeps the
  // depth but can change the answers.
  if (answersScopeChanges_ != namedScopeChanges_ || answersDeclaredNames_ != declaredNames.size() ||
      answersSimpleNames_ != declaredSimpleNames.size() || answersScopes_ != scopes.size()) {
    knownTypeAnswersHeld_ = 0;
    nextKnownTypeAnswer_ = 0;
    answersScopeChanges_ = namedScopeChanges_;
    answersDeclaredNames_ = declaredNames.size();
    answersSimpleNames_ = declaredSimpleNames.size();
    answersScopes_ = scopes.size();
  }
  for (std::size_t n = 0; n < knownTypeAnswersHeld_; ++n) {
    if (knownTypeAnswers_[n].name == name) return knownTypeAnswers_[n].known;
  }
  const bool known = lookUpKnownTypeName(name);
  KnownTypeAnswer& slot = knownTypeAnswers_[nextKnownTypeAnswer_];
  slot.name = name;
  slot.known = known;
  nextKnownTypeAnswer_ = (nextKnownTypeAnswer_ + 1) % kKnownTypeAnswers;
  if (knownTypeAnswersHeld_ < kKnownTypeAnswers) ++knownTypeAnswersHeld_;
  return known;
}

bool ParseContext::lookUpKnownTypeName(const std::string& name) const {
  const auto dot = name.rfind('.');
  const std::size_t simpleStart = dot == std::string::npos ? 0 : dot + 1;
  if (!maybeSimpleName(name.data() + simpleStart, name.size() - simpleStart)) return false;
  const bool simpleKnown = dot == std::string::npos ? declaredSimpleNames.count(name) != 0
                                                    : declaredSimpleNames.count(name.substr(dot + 1)) != 0;
  if (!simpleKnown) return false;
  if (declaredNames.count(name)) return true;
  // The enclosing names go in front of one kept buffer: no string is made per scope.
  std::string& candidate = candidate_;
  candidate.assign(name);
  for (auto it = scopes.rbegin(); it != scopes.rend(); ++it) {
    const bool structure = it->kind == ContextKind::Class || it->kind == ContextKind::Interface;
    // Inside class A of module m, the name A must become m.A; without the skip the candidates
    // would be A.A and m.A.A, and A would go unknown.
    if (structure && it->name == name) continue;
    candidate.insert(0, 1, '.');
    candidate.insert(0, it->name);
    if (declaredNames.count(candidate)) return true;
  }
  return false;
}

LabelGuard ParseContext::addLabel(const std::string& name) {
  labels.insert(name);
  return LabelGuard(this, name);
}

LabelGuard ParseContext::replaceLabels(std::set<std::string> replacement) {
  std::set<std::string> previous = std::move(labels);
  labels = std::move(replacement);
  return LabelGuard(this, std::move(previous));
}

}  // namespace kelv::parser
