#pragma once
// Where a source's picture index is written: a folder of the user's own,
// $XDG_CACHE_HOME/veloran/sablemere (~/.cache/veloran/sablemere without
// it), rather than beside the program, which may not be writable and is
// shared by every user.

#include <string>

// The folder, made (mode 0700) when missing; empty when there is none.
std::string SablemereIndexFolder();

// "index1.vlmix" (source 1) or "index2.vlmix" in that folder; empty when
// there is no folder.
std::string IndexFilePath(int sourceNumber);
