/*
 * Computes the integer values of an enumeration's members from its declaration and keeps them per
 * declaration. Both public queries go through analyze, which walks the members once and stores the
 * result in cache_, so initializers must not change after the first query.
 */
#include "frontend/flow/enum_values.h"

#include <unordered_map>
#include <vector>

#include "parser/ast/queries.h"

namespace kelv::frontend {

namespace {

class TreeEnumValues : public IEnumValues {
 public:
  const std::set<std::int64_t>* enumValues(parser::EnumDeclaration& declaration) override {
    const Values& values = analyze(declaration);
    return values.complete ? &values.set : nullptr;
  }

  std::optional<std::int64_t> enumeratorValue(parser::Enumerator& enumerator) override {
    auto* declaration = parser::nodeAs<parser::EnumDeclaration>(enumerator.parent);
    if (!declaration) return std::nullopt;
    const Values& values = analyze(*declaration);
    auto it = values.byEnumerator.find(&enumerator);
    if (it == values.byEnumerator.end()) return std::nullopt;
    return it->second;
  }

 private:
  struct Values {
    std::set<std::int64_t> set;
    std::unordered_map<const parser::Enumerator*, std::int64_t> byEnumerator;
    bool complete = true;
  };

  const Values& analyze(parser::EnumDeclaration& declaration) {
    auto found = cache_.find(&declaration);
    // A cached result is returned even when incomplete, so a failed initializer is not evaluated
    // again.
    if (found != cache_.end()) return found->second;
    Values values;
    // Starting at -1 makes a first member without an initializer 0: for A, B = 5, C the values are
    // 0, 5, 6.
    std::int64_t last = -1;
    for (const auto& enumerator : declaration.members) {
      if (!enumerator) continue;
      if (enumerator->init) {
        const auto value = getIntegerLiteralValue(*enumerator->init);
        if (!value) {
          values.complete = false;
          continue;
        }
        last = *value;
      } else {
        ++last;
      }
      // Members with equal values share one entry in the set but keep their own in byEnumerator.
      values.set.insert(last);
      values.byEnumerator.emplace(enumerator.get(), last);
    }
    // References to unordered_map elements survive rehashing, so pointers handed out by enumValues
    // stay valid as later enumerations are added.
    return cache_.emplace(&declaration, std::move(values)).first->second;
  }

  std::unordered_map<const parser::EnumDeclaration*, Values> cache_;
};

}  // namespace

std::unique_ptr<IEnumValues> IEnumValues::createFromTrees() { return std::make_unique<TreeEnumValues>(); }

}  // namespace kelv::frontend
