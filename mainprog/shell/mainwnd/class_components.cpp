#include "mainprog/shell/mainwnd/class_components.h"

#include "mainprog/backend/graph/playback_filters.h"
#include "outside/graphview/graph_viewer_interfaces.h"
#include "platform/com/com_ptr.h"
#include "platform/com/module_loader.h"

HRESULT RegisterUnlessCreatable(REFCLSID clsid, const std::string& file) {
  ComPtr<IUnknown> probe;
  if (SUCCEEDED(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IUnknown, probe.ReleaseAndGetVoidAddress())))
    return S_FALSE;
  return RegisterServerFile(file);
}

void RegisterClassComponents(const std::string& programFolder) {
  // A failure here shows later, where the component is wanted, with that
  // place's own message.
  RegisterUnlessCreatable(CLSID_AviSplitter, programFolder + "/dll/AviSplitter.so");
  RegisterUnlessCreatable(CLSID_GraphViewer, programFolder + "/dll/GraphView.so");
}
