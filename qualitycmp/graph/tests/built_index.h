#pragma once
// An MPEG stream made positionable the way the components allow: the index
// the index builder and reader components made of it
// (quellmar::testing::ComponentIndex) given to the MPEG demultiplexer of a
// source graph.

#include "indexreader/mix_reader_if.h"
#include "outside/quellmar/quellmar_interfaces.h"
#include "qualitycmp/graph/source_graph.h"

namespace graph_test {

// Gives the index to the source's MPEG demultiplexer and counts in frames.
inline HRESULT AttachIndex(CSourceGraph& source, IMediaIndex* index) {
  ComPtr<IEnumFilters> all;
  if (!index || FAILED(source.Graph()->EnumFilters(all.ReleaseAndGetAddressOf())) || !all) return E_FAIL;
  ComPtr<IBaseFilter> filter;
  while (all->Next(1, filter.ReleaseAndGetAddressOf(), nullptr) == S_OK && filter) {
    CLSID id = GUID_NULL;
    if (FAILED(filter->GetClassID(&id)) || id != quellmar::CLSID_Quellmar) continue;
    ComPtr<quellmar::IQuellmarIndex> slot;
    HRESULT hr = filter->QueryInterface(quellmar::IQuellmarIndex::iid, slot.ReleaseAndGetVoidAddress());
    if (SUCCEEDED(hr)) hr = slot->SetIndex(index);
    if (SUCCEEDED(hr)) hr = source.SetFrameTimeFormat();
    return hr;
  }
  return E_FAIL;
}

}  // namespace graph_test
