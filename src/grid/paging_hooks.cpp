/*
 * Holds one process-wide PagingHooks record, built on first use.
 */
#include "grid/paging_hooks.h"

PagingHooks& PagingHooks::shared() {
  static PagingHooks hooks;
  return hooks;
}
