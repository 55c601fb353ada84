/*
 * Holds a per-thread counter, returned by reference so callers can increment it.
 */
#include "frontend/check/type_store.h"

namespace kelv::frontend::type_store {

std::uint64_t& provisionalStores() {
  thread_local std::uint64_t stores = 0;
  return stores;
}

}  // namespace kelv::frontend::type_store
