#pragma once
// The objects behind both viewer classes, and the component's class table.

#include <span>

#include "platform/com/server.h"

namespace outside {

HRESULT CreateGraphViewer(REFIID riid, void** ppv);
HRESULT CreateGraphViewWindow(REFIID riid, void** ppv);

std::span<const ComClassEntry> GraphViewClasses();

}  // namespace outside
