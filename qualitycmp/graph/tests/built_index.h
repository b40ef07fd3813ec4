#pragma once
// An MPEG stream made positionable the way the components allow: the index
// builder writes its index, the index reader reads it back, and the MPEG
// demultiplexer of a source graph takes it.

#include <string>

#include "indexbuilder/mpg_file_indexator_if.h"
#include "indexreader/mix_reader_if.h"
#include "outside/quellmar/quellmar_interfaces.h"
#include "platform/com/bstr.h"
#include "platform/com/module_loader.h"
#include "qualitycmp/graph/source_graph.h"

namespace graph_test {

// The first index of `media`, written to `indexFile` with the entry
// structure the comparison positions by; null when any step fails.
inline ComPtr<IMediaIndex> BuildIndex(const char* builderPath, const char* readerPath, const std::string& media,
                                      const std::string& indexFile) {
  HMODULE builder = CoLoadLibrary(builderPath);
  HMODULE reader = CoLoadLibrary(readerPath);
  if (!builder || !reader) return {};
  {
    ComPtr<IMpgFileIndexator2> indexer;
    if (FAILED(CoCreateInstanceFromModule(builder, CLSID_MpgFileIndexator, IID_IMpgFileIndexator2,
                                          indexer.ReleaseAndGetVoidAddress())))
      return {};
    Bstr input(media), output(indexFile), type("{E6EC4B79-3952-4BB5-8BE9-826D48A025C8}");
    if (indexer->put_InputMediaFile(input.Get()) != S_OK || indexer->put_OutputIndexFile(output.Get()) != S_OK ||
        indexer->put_IndexTypeGUID(type.Get()) != S_OK || indexer->StartIndexing() != S_OK ||
        indexer->WaitIndexingComplete() != S_OK)
      return {};
  }
  ComPtr<IMIxReader2> mix;
  if (FAILED(CoCreateInstanceFromModule(reader, CLSID_MIxReader, IID_IMIxReader2, mix.ReleaseAndGetVoidAddress())))
    return {};
  Bstr name(indexFile);
  ComPtr<IMediaIndex> index;
  if (mix->put_IndexFileName(name.Get()) != S_OK || mix->get_Index(0, index.ReleaseAndGetAddressOf()) != S_OK) return {};
  return index;
}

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
