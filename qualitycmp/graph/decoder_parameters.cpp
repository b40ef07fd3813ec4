/*
 * Pushes a fixed table of integer settings into the decoders found in a filter graph.
 * ConfigureDecoders walks the table, uses FindFilterByClass to locate each decoder, sets its
 * values one by one and then has the decoder apply them together. With a null graph no filter is
 * found, so nothing happens.
 */
#include "qualitycmp/graph/decoder_parameters.h"

#include "moduleconfig/interfaces.h"
#include "platform/com/variant.h"
#include "platform/dshow/graph/pin_walk.h"

const std::vector<DecoderSettings>& ComparisonDecoderSettings() {
  // Built once, on the first call, and shared by reference afterwards. Values belong to their
  // decoder: the id starting 9CF1A330 is 3 in the first entry and 1 in the second, so entries
  // can't be merged by id.
  static const std::vector<DecoderSettings> table = {
      {{MakeGuid("{BC4EB321-771F-4E9F-AF67-37C631ECA106}")},
       {{MakeGuid("{9CF1A330-E72B-4A6D-BBE8-199595944546}"), 3},
        {MakeGuid("{9CF1A332-E72B-4A6D-BBE8-199595944546}"), 0},
        {MakeGuid("{BA6DDF74-5F8A-4BDC-88BB-A2563314BC3E}"), 0},
        {MakeGuid("{BB8F00E9-655B-47C4-966A-A4B4BBF8D2D2}"), 0}}},
      // The H.264 decoder: the preferred class, else the suite's own.
      {{MakeGuid("{6A270473-9994-4AEB-801F-BB2C4E56EE38}"), MakeGuid("{96B9D0ED-8D13-4171-A983-B84D88D627BE}")},
       {{MakeGuid("{9CF1A330-E72B-4A6D-BBE8-199595944546}"), 1},
        {MakeGuid("{23E71B01-F642-4A66-8C90-9749A5C094A4}"), 2},
        {MakeGuid("{9CF1A333-E72B-4A6D-BBE8-199595944546}"), 0},
        {MakeGuid("{8DE7DD1D-F577-4531-ABCD-F15BF5F0CCF7}"), 0},
        {MakeGuid("{9CF1A332-E72B-4A6D-BBE8-199595944546}"), 0},
        {MakeGuid("{BA6DDF74-5F8A-4BDC-88BB-A2563314BC3E}"), 0}}},
      // The MPEG-4 Part 2 decoder: no post processing, deblocking or OSD,
      // every picture decoded, damaged pictures decoded anyway.
      {{MakeGuid("{FC86AD6C-894A-44E9-A283-4B5A9DD6CA65}")},
       {{MakeGuid("{1C6CB2A1-F5B1-444F-874B-421AEE6F070A}"), 0},
        {MakeGuid("{6961D126-9D2C-4DCF-978A-35F3DED742EC}"), 0},
        {MakeGuid("{1AA0B563-97A0-4A86-BB67-1E011FCFB027}"), 0},
        {MakeGuid("{EAEF287C-DBB7-41A4-AFC7-C0AE1D068052}"), 0},
        {MakeGuid("{2A75B92C-4254-492F-89C7-7D15526A3EB6}"), 1}}},
  };
  return table;
}

ComPtr<IBaseFilter> FindFilterByClass(IFilterGraph* graph, REFCLSID clsid) {
  if (!graph) return {};
  ComPtr<IEnumFilters> filters;
  if (FAILED(graph->EnumFilters(filters.ReleaseAndGetAddressOf())) || !filters) return {};
  // Each pass releases the previous filter before fetching the next; the match is returned with
  // its own reference. The fetched count may be null because one filter is asked for at a time.
  ComPtr<IBaseFilter> filter;
  // A graph never holds more; the bound keeps a broken enumerator finite.
  for (int n = 0; n < 1024 && filters->Next(1, filter.ReleaseAndGetAddressOf(), nullptr) == S_OK && filter; ++n) {
    CLSID id = GUID_NULL;
    if (SUCCEEDED(filter->GetClassID(&id)) && id == clsid) return filter;
  }
  return {};
}

void ConfigureDecoders(IFilterGraph* graph) {
  for (const DecoderSettings& decoder : ComparisonDecoderSettings()) {
    ComPtr<IBaseFilter> filter;
    // Each class gets a full search of the graph, so the order in the table decides, not the order
    // of the filters. If none matches, filter ends up null.
    for (const CLSID& clsid : decoder.classes)
      if ((filter = FindFilterByClass(graph, clsid))) break;
    ComPtr<IModuleConfig> config;
    // A found filter without IModuleConfig ends this entry; its later classes are not tried.
    if (!filter || FAILED(filter->QueryInterface(IID_IModuleConfig, config.ReleaseAndGetVoidAddress())) || !config)
      continue;
    for (const DecoderParameter& p : decoder.values) {
      ComPtr<IParamConfig> param;
      // An id the decoder does not offer is skipped and the remaining values are still set.
      if (FAILED(config->GetParamConfig(&p.id, param.ReleaseAndGetAddressOf())) || !param) continue;
      VARIANT v;
      VariantInit(&v);
      v.vt = VT_INT;
      v.intVal = p.value;
      param->SetValue(&v, FALSE);
    }
    VARIANT error;
    VariantInit(&error);
    // Called after the whole list, even if some values were skipped. Its result is ignored, and
    // the clear below frees whatever it left in the variant.
    config->ApplyChanges(&error);
    VariantClear(&error);
  }
}
