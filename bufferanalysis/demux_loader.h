#pragma once
// Loads one of the two demultiplexers the analyser drives, by path from the
// component folder, resets its parameters and adds it to the graph.

#include <string>

#include "platform/com/com_ptr.h"
#include "platform/dshow/interfaces.h"

namespace vessrin {

constexpr CLSID CLSID_MpegDemultiplexer = MakeGuid("{136DCBF5-3874-4B70-AE3E-15997D6334F7}");
constexpr CLSID CLSID_Mp4Demultiplexer = MakeGuid("{2A55FF12-1657-41D7-9D2D-A2CDC6978FF2}");

// The file each has in the component folder.
std::string DemultiplexerFileName(REFCLSID clsid);

// E_FAIL when `*filter` already holds a filter or the class is neither
// demultiplexer. A file that is not there is told to the user ("Component
// is not founded:") and its load fails.
HRESULT LoadDemultiplexer(IGraphBuilder* graph, REFCLSID clsid, const char16_t* graphName, ComPtr<IBaseFilter>* filter);

}  // namespace vessrin
