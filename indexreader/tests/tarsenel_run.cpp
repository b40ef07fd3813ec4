/*
 * Loads the index builder's module, drives one indexing run through its COM interface and unloads
 * it again, returning the first failing status or that of the final wait.
 */
#include "indexreader/tests/tarsenel_run.h"

#include <gtest/gtest.h>

#include "indexbuilder/mpg_file_indexator_if.h"
#include "platform/com/com_ptr.h"
#include "platform/com/module_loader.h"

namespace mix_test {

HRESULT IndexWithTarsenel(const std::string& media, const std::string& index) {
  HMODULE module = CoLoadLibrary(TARSENEL_PATH);
  if (!module) {
    ADD_FAILURE() << CoLastLoadError();
    return E_FAIL;
  }
  HRESULT hr = E_FAIL;
  {
    // The inner scope ends the object's lifetime before CoFreeLibrary; releasing it afterwards
    // would call into code that is already unloaded.
    ComPtr<IMpgFileIndexator2> indexer;
    hr = CoCreateInstanceFromModule(module, CLSID_MpgFileIndexator, IID_IMpgFileIndexator2,
                                    indexer.ReleaseAndGetVoidAddress());
    Bstr mediaName(media), indexName(index);
    if (SUCCEEDED(hr)) hr = indexer->put_InputMediaFile(mediaName.Get());
    if (SUCCEEDED(hr)) hr = indexer->put_OutputIndexFile(indexName.Get());
    if (SUCCEEDED(hr)) hr = indexer->StartIndexing();
    if (SUCCEEDED(hr)) hr = indexer->WaitIndexingComplete();
  }
  CoFreeLibrary(module);
  return hr;
}

}  // namespace mix_test
