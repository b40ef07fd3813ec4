#pragma once
// Memory blocks handed across component boundaries (media type formats,
// names returned to callers). Plain malloc/free: every module of the process
// shares the C library's heap, so a block may be freed by another module.

#include <cstddef>

void* CoTaskMemAlloc(size_t size);
void* CoTaskMemRealloc(void* block, size_t size);
void CoTaskMemFree(void* block);
