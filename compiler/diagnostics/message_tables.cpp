/*
 * Expands the same diagnostic rows twice into constant arrays, once for errors and once for
 * warnings, and builds each lookup table from its array when first asked.
 */
#include "compiler/diagnostics/message_tables.h"

// The text of every coded diagnostic, from the rows of common/diagnostics.def by kind.
namespace kelv::common {

#define KELV_TEXT_Error(code, text) {code, text},
// Rows of the other kinds expand to nothing, so each array holds a single kind.
#define KELV_TEXT_Warning(code, text)
#define KELV_TEXT_Internal(code, text)
#define KELV_DIAGNOSTIC(Name, code, kind, arguments, text) KELV_TEXT_##kind(code, text)
constexpr MessageText kErrorTexts[] = {
#include "common/diagnostics.def"
};
#undef KELV_TEXT_Error
#undef KELV_TEXT_Warning
#define KELV_TEXT_Error(code, text)
#define KELV_TEXT_Warning(code, text) {code, text},
#define KELV_DIAGNOSTIC(Name, code, kind, arguments, text) KELV_TEXT_##kind(code, text)
constexpr MessageText kWarningTexts[] = {
#include "common/diagnostics.def"
};
#undef KELV_TEXT_Error
#undef KELV_TEXT_Warning
#undef KELV_TEXT_Internal

// Stores just a pointer and a length; the array must outlive the table object.
const LazyMessageTable errorMessages(kErrorTexts);
const LazyMessageTable warningMessages(kWarningTexts);

const LazyMessageTable::Table& LazyMessageTable::table() const {
  if (!table_) {
    table_ = std::make_unique<Table>();
    table_->reserve(count_);
    // For a duplicate code, emplace keeps the first text.
    for (std::size_t i = 0; i < count_; ++i) table_->emplace(texts_[i].code, texts_[i].text);
  }
  return *table_;
}

}  // namespace kelv::common
