#pragma once
// MIxReader, the index reader's creatable class: it opens one index file or
// a list of them and hands out its indexes. Each new open replaces the
// reader; objects handed out earlier keep the data they read.

#include <memory>

#include "indexreader/index_reader.h"
#include "indexreader/mix_reader_if.h"
#include "platform/com/support_error_info.h"

class CMIxReader
    : public ComObject<DispatchStubs<IMIxReader2>, SupportErrorInfoFor<IMIxReader, IMIxReader2>> {
 public:
  HRESULT get_IndexFileName(BSTR* name) override;
  HRESULT put_IndexFileName(BSTR name) override;
  HRESULT get_Version(int32_t* version) override;
  HRESULT get_MediaFileName(BSTR* name) override;
  HRESULT get_MediaFileTypeCode(BSTR* code) override;
  HRESULT get_IndexesCount(int32_t* count) override;
  HRESULT get_Index(int32_t number, IMediaIndex** index) override;
  HRESULT put_IndexFileList(SAFEARRAY* names) override;
  HRESULT FlushCommonIndexFile(BSTR newVal1, BSTR newVal2) override;

 protected:
  void* QueryExtra(REFIID riid) override;

 private:
  HRESULT OpenList(SAFEARRAY* names);

  std::u16string indexFileName_;
  std::unique_ptr<CIndexReader> reader_;
};

HRESULT CreateMIxReader(REFIID riid, void** ppv);
