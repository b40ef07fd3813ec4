#pragma once
// The information text of one macroblock of the MPEG-4 / H.263 view, one
// field a line ending in "\n"; vectors in half samples.

#include <string>

#include "mpeg4dec/engine/frame_info.h"

std::string Mpeg4MbInfoText(const mpeg4dec::MacroblockInfo& mb, int column, int row);
