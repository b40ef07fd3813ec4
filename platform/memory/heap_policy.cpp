/*
 * Confines malloc to glibc's main heap and releases its free pages.
 */
#include "platform/memory/heap_policy.h"

#include <malloc.h>

namespace heap_policy {

bool ShareOneHeapAmongThreads() { return mallopt(M_ARENA_MAX, 1) == 1; }

void ReturnFreePages() { malloc_trim(0); }

}  // namespace heap_policy
