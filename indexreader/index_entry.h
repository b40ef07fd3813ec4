#pragma once
// IndexEntry: one entry of an index, for as long as the client holds it. It
// holds the MediaIndex it came from, which holds the data it reads.

#include <memory>

#include "indexreader/entry_view.h"
#include "indexreader/mix_reader_if.h"
#include "platform/com/com_ptr.h"
#include "platform/com/support_error_info.h"

class CIndexEntry : public ComObject<DispatchStubs<IIndexEntry>, SupportErrorInfoFor<IIndexEntry>> {
 public:
  CIndexEntry(IMediaIndex* owner, std::unique_ptr<CEntryView> entry) : owner_(owner), entry_(std::move(entry)) {}

  HRESULT get_IsTimeValid(int32_t* valid) override;
  HRESULT GetTime(int32_t* highWord, int32_t* lowWord) override;
  HRESULT get_IsNumberValid(int32_t* valid) override;
  HRESULT get_Number(int32_t* number) override;
  HRESULT get_IsOffsetValid(int32_t* valid) override;
  HRESULT GetOffset(int32_t* highWord, int32_t* lowWord) override;
  HRESULT get_TypeCode(BSTR* code) override;

 protected:
  void* QueryExtra(REFIID riid) override;

 private:
  ComPtr<IMediaIndex> owner_;
  std::unique_ptr<CEntryView> entry_;
};
