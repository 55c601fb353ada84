/*
 * Makes and frees scope anchors in the slot table.
 */
#include "symbol_table/scope_handle.h"

namespace kelv::symbol_table {

namespace detail {

std::uint32_t makeAnchor(const std::shared_ptr<Scope>& scope) { return AnchorSlots::make(scope); }

// Cannot destroy the scope, which the anchor holds weakly.
void freeAnchor(std::uint32_t number) { AnchorSlots::free(number); }

}  // namespace detail

}  // namespace kelv::symbol_table
