#pragma once
// MediaIndex: one index (stream descriptor) of a reader's file. It holds the
// reader that made it and, through its view, the file's data, so it stays
// valid after the reader is released or opens another file.

#include <memory>

#include "indexreader/index_view.h"
#include "indexreader/mix_reader_if.h"
#include "platform/com/com_ptr.h"
#include "platform/com/support_error_info.h"

class CMediaIndex : public ComObject<DispatchStubs<IMediaIndex>, SupportErrorInfoFor<IMediaIndex>> {
 public:
  CMediaIndex(IMIxReader2* owner, std::shared_ptr<const CIndexView> view) : owner_(owner), view_(std::move(view)) {}

  HRESULT LockIndex(int32_t lock) override;
  HRESULT get_Version(int32_t* version) override;
  HRESULT get_IndexTypeCode(BSTR* code) override;
  HRESULT get_EntryStructGuid(BSTR* guid) override;
  HRESULT get_IsProgramNumValid(int32_t* valid) override;
  HRESULT get_ProgramNum(int32_t* number) override;
  HRESULT get_IsPIDValid(int32_t* valid) override;
  HRESULT get_PID(int32_t* pid) override;
  HRESULT get_IsStreamIdValid(int32_t* valid) override;
  HRESULT get_Streamid(int32_t* id) override;
  HRESULT get_IsSubStreamIdVlaid(int32_t* valid) override;
  HRESULT get_SubStreamId(int32_t* id) override;
  HRESULT get_EntriesCount(int32_t* count) override;
  HRESULT get_Entry(int32_t number, IIndexEntry** entry) override;
  HRESULT GetExtensionData(int32_t* size, BYTE* buffer) override;

 protected:
  void* QueryExtra(REFIID riid) override;

 private:
  const MpegMIX::MIX_INDEX_HEADER& Header() const { return view_->GetHeader(); }

  ComPtr<IMIxReader2> owner_;
  std::shared_ptr<const CIndexView> view_;
};
