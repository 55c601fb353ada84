/*
 * Walks the handlers of a try statement once, in source order, comparing each caught type with
 * those recorded before it. Hidden clauses and misplaced catch-alls are reported during the walk,
 * duplicates after it, when all locations of a type are known.
 */
#include "frontend/sema/catch_clauses.h"

#include <utility>
#include <vector>

#include "compiler/diagnostics/error_reporter.h"
#include "frontend/type/kelv_type.h"
#include "parser/ast/global_annotations.h"
#include "parser/ast/nodes.h"
#include "parser/ast/queries.h"

namespace kelv::frontend {

namespace {

// The clauses catching each type, in the order the types first appear.
using CaughtTypes = std::vector<std::pair<KelvType, std::vector<common::SourceLocation>>>;

// The pointer leads into the vector, so it holds only until the next entry is added. Null means
// the type is new.
std::vector<common::SourceLocation>* clausesOf(CaughtTypes& caught, const KelvType& type) {
  for (auto& entry : caught) {
    if (entry.first == type) return &entry.second;
  }
  return nullptr;
}

}  // namespace

void checkCatchClauses(common::ErrorReporter& diagnostics, parser::TryStatement& statement) {
  CaughtTypes caught;
  for (std::size_t i = 0; i < statement.handlers.size(); ++i) {
    parser::CatchClause* clause = statement.handlers[i].get();
    if (!clause) continue;
    const common::SourceLocation at = parser::nodeLocation(*clause);
    if (!clause->param) {
      // With three handlers, a catch-all at index 0 reports (1 < 3) and one at index 2 does not (3
      // < 3).
      if (i + 1 < statement.handlers.size()) diagnostics.report(diag::CatchAllNotLast, {at});
      continue;
    }
    const KelvType& type =
        clause->param->type ? global_annotation::getTypeOrError(*clause->param->type) : KelvType::errorType();
    if (type.isError()) continue;
    if (!type.isExternal()) {
      for (const auto& earlier : caught) {
        if (earlier.first.isExternal() || !earlier.first.isBaseStructOf(type)) continue;
        const std::string parent = earlier.first.toString();
        diagnostics.report(diag::HiddenCatchClause, {at, earlier.second.front()}, arg::typeParent(parent),
                           arg::typeChild(type.toString()));
        // One report per clause is enough, naming the earliest recorded base.
        break;
      }
    }
    // External types skip the base class test but are still recorded here, so their duplicates are
    // found.
    if (auto* clauses = clausesOf(caught, type)) {
      clauses->push_back(at);
    } else {
      caught.push_back({type, {at}});
    }
  }
  // Three clauses for one type give a single error carrying three locations.
  for (const auto& entry : caught) {
    if (entry.second.size() > 1) {
      diagnostics.report(diag::DuplicateCatchClause, entry.second, arg::type(entry.first.toString()));
    }
  }
}

}  // namespace kelv::frontend
