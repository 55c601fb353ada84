#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <set>
#include <string>
#include <string_view>
#include <unordered_set>

#include "parser/word_filter.h"

namespace kelv::parser {

enum class ContextKind : std::uint32_t {
  Program = 0,
  Module = 1,
  Class = 2,
  Interface = 3,
  Function = 4,
  Loop = 5,
  Switch = 6,
  Block = 7,
};

class ParseContext;

// Pops what one push added when it ends; guards end in reverse order of their pushes.
class ContextGuard {
 public:
  explicit ContextGuard(ParseContext* context) : context_(context) {}
  ContextGuard(const ContextGuard&) = delete;
  ContextGuard& operator=(const ContextGuard&) = delete;
  ContextGuard(ContextGuard&& other) noexcept : context_(other.context_) { other.context_ = nullptr; }
  ~ContextGuard() { pop(); }
  void pop();

 private:
  ParseContext* context_;
};

// Restores a flag of the context when it ends.
class BoolGuard {
 public:
  BoolGuard(bool* flag, bool value) : flag_(flag), previous_(*flag) { *flag = value; }
  BoolGuard(const BoolGuard&) = delete;
  BoolGuard& operator=(const BoolGuard&) = delete;
  BoolGuard(BoolGuard&& other) noexcept : flag_(other.flag_), previous_(other.previous_) { other.flag_ = nullptr; }
  ~BoolGuard() {
    if (flag_) *flag_ = previous_;
  }

 private:
  bool* flag_;
  bool previous_;
};

// Erases a label, or puts back the previous label set, when it ends.
class LabelGuard {
 public:
  LabelGuard(ParseContext* context, std::string label) : context_(context), label_(std::move(label)) {}
  LabelGuard(ParseContext* context, std::set<std::string> previous)
      : context_(context), restoresSet_(true), previous_(std::move(previous)) {}
  LabelGuard(const LabelGuard&) = delete;
  LabelGuard& operator=(const LabelGuard&) = delete;
  LabelGuard(LabelGuard&& other) noexcept
      : context_(other.context_),
        restoresSet_(other.restoresSet_),
        label_(std::move(other.label_)),
        previous_(std::move(other.previous_)) {
    other.context_ = nullptr;
  }
  ~LabelGuard();

 private:
  ParseContext* context_;
  bool restoresSet_ = false;
  std::string label_;
  std::set<std::string> previous_;
};

// Where the parser is: the kinds of the enclosing constructs, the named scopes, the names of
// the modules, classes and interfaces met so far, the visible labels and two switches.
class ParseContext {
 public:
  struct NamedScope {
    std::string name;
    ContextKind kind;
  };

  [[nodiscard]] ContextGuard push(ContextKind kind);
  [[nodiscard]] ContextGuard pushNamed(ContextKind kind, const std::string& name);

  bool isTopLevel() const { return top() == ContextKind::Program; }
  bool isInModule() const { return top() == ContextKind::Module; }
  bool isInClass() const { return top() == ContextKind::Class; }
  bool isInInterface() const { return top() == ContextKind::Interface; }
  bool isInClassOrInterface() const { return isInClass() || isInInterface(); }
  bool isInFunction() const;
  bool isInLoop() const { return innermostBeforeFunction(ContextKind::Loop); }
  bool isInSwitch() const { return innermostBeforeFunction(ContextKind::Switch); }
  bool canHoldStatement() const;
  bool canDeclareVariable() const { return !isInModule() && !isInInterface(); }
  bool isTopLevelOrModule() const { return isTopLevel() || isInModule(); }
  bool canDeclareModuleOrInterface() const { return isTopLevelOrModule() && !inLabelledStatement; }
  bool canDeclareClass() const { return canDeclareModuleOrInterface() || isInClass(); }

  std::string currentClassName() const { return std::string(currentClassNameView()); }
  // The same name without a copy, valid while the class's scope stays.
  std::string_view currentClassNameView() const;
  bool isKnownTypeName(const std::string& name) const;
  // False when no known type name, qualified or not, ends in this simple name: the caller
  // may then skip building the qualified name it would ask isKnownTypeName about.
  bool mayEndKnownTypeName(const std::string& simple) const { return maybeSimpleName(simple.data(), simple.size()); }

  [[nodiscard]] LabelGuard addLabel(const std::string& name);
  [[nodiscard]] LabelGuard replaceLabels(std::set<std::string> labels);
  bool hasLabel(const std::string& name) const { return labels.count(name) != 0; }

  [[nodiscard]] BoolGuard setAllowIn(bool value) { return BoolGuard(&allowIn, value); }
  [[nodiscard]] BoolGuard setInLabelledStatement(bool value) { return BoolGuard(&inLabelledStatement, value); }

  std::deque<ContextKind> kinds;
  std::deque<NamedScope> scopes;
  std::unordered_set<std::string> declaredNames;
  // The last part of every declared name: most identifiers are no type, and this says so at once.
  std::unordered_set<std::string> declaredSimpleNames;
  bool allowIn = true;
  bool inLabelledStatement = false;
  std::set<std::string> labels;

 private:
  friend class ContextGuard;
  // The innermost kind and the simple name of the innermost named scope, kept by push and
  // pop: every statement asks for them.
  ContextKind top() const { return top_; }
  ContextKind top_ = ContextKind::Program;
  std::size_t innermostSimpleStart_ = 0;  // where the last part of scopes.back().name begins
  void noteInnermostScope();
  // A filter over the simple names (false positives only): most identifiers asked about are no
  // type, and this says so without hashing. It stands only while every simple name went
  // through pushNamed.
  bool maybeSimpleName(const char* text, std::size_t size) const;
  WordFilter simpleNameFilter_;
  std::size_t simpleNamesNoted_ = 0;
  // The qualified names isKnownTypeName tries, built in place.
  mutable std::string candidate_;
  // isKnownTypeName's last answers: a declaration's body asks about the same few names again
  // and again. They stand while the named scopes and the declared names are as they were then.
  struct KnownTypeAnswer {
    std::string name;
    bool known = false;
  };
  static constexpr std::size_t kKnownTypeAnswers = 4;
  mutable std::array<KnownTypeAnswer, kKnownTypeAnswers> knownTypeAnswers_;
  mutable std::size_t knownTypeAnswersHeld_ = 0;
  mutable std::size_t nextKnownTypeAnswer_ = 0;
  // What the answers were given under: a count of the pushes and pops of named scopes, and the
  // sizes of the public sets, which may also be filled directly.
  std::uint64_t namedScopeChanges_ = 0;
  mutable std::uint64_t answersScopeChanges_ = 0;
  mutable std::size_t answersDeclaredNames_ = 0;
  mutable std::size_t answersSimpleNames_ = 0;
  mutable std::size_t answersScopes_ = 0;
  bool lookUpKnownTypeName(const std::string& name) const;
  bool innermostBeforeFunction(ContextKind wanted) const;
  void pop();
};

}  // namespace kelv::parser
