#pragma once
// A media file indexed the way the comparison program does it: the index
// builder component writes the index, the index reader component opens it,
// and the index whose entry structure the program accepts is handed out.

#include <string>

#include "indexreader/mix_reader_if.h"
#include "platform/com/com_ptr.h"

namespace quellmar::testing {

// Indexes `mediaPath` into `indexPath` with the builder module at
// `builderModule`, reads it back with the reader module at `readerModule`;
// the first failure (E_FAIL when a module does not load or no index has an
// accepted entry structure).
HRESULT ComponentIndex(const std::string& mediaPath, const std::string& indexPath, const char* builderModule,
                       const char* readerModule, ComPtr<IMediaIndex>* index);

}  // namespace quellmar::testing
