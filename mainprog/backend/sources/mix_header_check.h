#pragma once
// Whether a file is laid out as a MIX index before the index reader, which
// reads an index file whole, is given it: a known file header, then stream
// descriptors whose entries end exactly at the end of the file. Only the
// headers are read, so a large file of another kind is refused at once.

#include <string>

#include "platform/com/hresult.h"

// S_OK for a MIX index of at least one stream; E_FAIL for another file; the
// open error for a file that cannot be opened.
HRESULT CheckMixIndexFile(const std::string& path);
