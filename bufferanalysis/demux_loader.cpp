/*
 * Turns a demultiplexer's class id into a filter in the caller's graph. The registered path is
 * preferred, then the default file name, and either must pass the folder check before the module
 * is loaded. The new filter is reset to its defaults before it joins the graph.
 */
#include "bufferanalysis/demux_loader.h"

#include <string>

#include "bufferanalysis/component_path.h"
#include "bufferanalysis/notifier.h"
#include "moduleconfig/interfaces.h"
#include "platform/com/module_loader.h"
#include "platform/com/variant.h"

namespace vessrin {

std::string DemultiplexerFileName(REFCLSID clsid) {
  if (clsid == CLSID_Mp4Demultiplexer) return "Dunmarrow.so";
  if (clsid == CLSID_MpegDemultiplexer) return "Quellmar.so";
  return {};
}

HRESULT LoadDemultiplexer(IGraphBuilder* graph, REFCLSID clsid, const char16_t* graphName, ComPtr<IBaseFilter>* filter) {
  if (!graph || !filter) return E_POINTER;
  if (*filter) return E_FAIL;
  const std::string fileName = DemultiplexerFileName(clsid);
  if (fileName.empty()) return E_FAIL;

  std::string path = GetComponentPath(clsid);
  if (path.empty()) path = DefaultComponentPath(fileName);
  // This also covers the default path, which has not been checked for existence yet.
  if (!IsInsideComponentFolder(path)) {
    Notify((std::string(text::kComponentNotFound) + path).c_str(), text::kCaptionInformation);
    // Nothing outside the component folder is ever loaded.
    return HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND);
  }

  // The module stays loaded for the life of the process: its filter and
  // the threads it starts must never outlive the code.
  HMODULE module = CoLoadLibrary(path);
  if (!module) return HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND);
  ComPtr<IBaseFilter> created;
  HRESULT hr = CoCreateInstanceFromModule(module, clsid, IBaseFilter::iid, created.ReleaseAndGetVoidAddress());
  if (FAILED(hr)) return hr;

  ComPtr<IModuleConfig> config;
  // A filter without this interface is used as it comes.
  if (SUCCEEDED(created->QueryInterface(IModuleConfig::iid, config.ReleaseAndGetVoidAddress())) && config) {
    config->ResetToDefaults();
    VARIANT error;
    VariantInit(&error);
    config->ApplyChanges(&error);
    VariantClear(&error);
  }
  hr = graph->AddFilter(created.Get(), graphName);
  // The caller's pointer is set only once the graph has accepted the filter, so after any failure
  // it is still empty and the call can be repeated.
  if (SUCCEEDED(hr)) *filter = created;
  return hr;
}

}  // namespace vessrin
