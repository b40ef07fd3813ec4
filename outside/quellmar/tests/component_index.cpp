/*
 * Has the builder module index a media file, then opens the result with the reader module and
 * picks the index to hand out. The two components meet only through the file at `indexPath`, so
 * indexing must be complete before the reader opens it. The builder is asked for the first
 * accepted entry structure, while the search afterwards takes either.
 */
#include "outside/quellmar/tests/component_index.h"

#include <cctype>

#include "indexbuilder/mpg_file_indexator_if.h"
#include "platform/com/bstr.h"
#include "platform/com/module_loader.h"

namespace quellmar::testing {
namespace {

// The entry structures the comparison program attaches, as it compares them.
const char* const kAcceptedEntryStructs[] = {"{E6EC4B79-3952-4BB5-8BE9-826D48A025C8}",
                                             "{E6EC4B9B-3952-4BB5-8BE9-826D48A025C8}"};

// GUID text may come in either case, so it is compared in upper case. The cast matters because
// toupper is undefined for negative values.
std::string Upper(std::string s) {
  for (char& c : s) c = char(toupper(static_cast<unsigned char>(c)));
  return s;
}

// The first index of the reader whose entry structure is accepted.
ComPtr<IMediaIndex> AcceptedIndex(IMIxReader2* reader) {
  int32_t count = 0;
  if (FAILED(reader->get_IndexesCount(&count))) return {};
  // An index that cannot be fetched or names no structure is skipped, so it does not hide an
  // accepted one after it.
  for (int32_t n = 0; n < count; ++n) {
    ComPtr<IMediaIndex> index;
    if (reader->get_Index(n, index.ReleaseAndGetAddressOf()) != S_OK) continue;
    Bstr owned;
    if (FAILED(index->get_EntryStructGuid(owned.Out()))) continue;
    for (const char* accepted : kAcceptedEntryStructs)
      if (Upper(owned.Utf8()) == accepted) return index;
  }
  return {};
}

}  // namespace

HRESULT ComponentIndex(const std::string& mediaPath, const std::string& indexPath, const char* builderModule,
                       const char* readerModule, ComPtr<IMediaIndex>* index) {
  HMODULE builder = CoLoadLibrary(builderModule);
  HMODULE reader = CoLoadLibrary(readerModule);
  // Neither module is unloaded later, as the index handed out still runs the reader's code.
  if (!builder || !reader) return E_FAIL;
  HRESULT hr = S_OK;
  {
    // The block releases the indexer before the reader opens the file.
    ComPtr<IMpgFileIndexator2> indexer;
    if (FAILED(hr = CoCreateInstanceFromModule(builder, CLSID_MpgFileIndexator, IID_IMpgFileIndexator2,
                                               indexer.ReleaseAndGetVoidAddress())))
      return hr;
    Bstr media(mediaPath), output(indexPath), type(kAcceptedEntryStructs[0]);
    if (FAILED(hr = indexer->put_InputMediaFile(media.Get())) ||
        FAILED(hr = indexer->put_OutputIndexFile(output.Get())) || FAILED(hr = indexer->put_IndexTypeGUID(type.Get())) ||
        FAILED(hr = indexer->StartIndexing()))
      return hr;
    // A damaged stream indexes with a success status of its own.
    if (FAILED(hr = indexer->WaitIndexingComplete())) return hr;
  }
  ComPtr<IMIxReader2> mix;
  if (FAILED(hr = CoCreateInstanceFromModule(reader, CLSID_MIxReader, IID_IMIxReader2, mix.ReleaseAndGetVoidAddress())))
    return hr;
  Bstr indexName(indexPath);
  if (FAILED(hr = mix->put_IndexFileName(indexName.Get()))) return hr;
  *index = AcceptedIndex(mix.Get());
  return *index ? S_OK : E_FAIL;
}

}  // namespace quellmar::testing
