#pragma once
// The indexer's COM interfaces, for its clients: a media file and an index
// file are named, indexing runs on the object's worker thread, and the
// client polls progress and status, cancels, waits, or chains further media
// files into the same index.

#include <cstdint>

#include "platform/com/bstr.h"
#include "platform/com/dispatch.h"

struct IMpgFileIndexator : IDispatch {
  static constexpr IID iid = MakeGuid("{8D55DA48-9053-4ABC-ABC7-0ED781B779CC}");

  virtual HRESULT put_InputMediaFile(BSTR fileName) = 0;
  virtual HRESULT get_InputMediaFile(BSTR* fileName) = 0;
  virtual HRESULT get_StreamsDetected(int16_t* count) = 0;
  virtual HRESULT get_TypeOfStream(BSTR* text) = 0;
  virtual HRESULT put_OutputIndexFile(BSTR fileName) = 0;
  virtual HRESULT get_OutputIndexFile(BSTR* fileName) = 0;
  virtual HRESULT put_SaveRelativePath(int32_t relative) = 0;
  virtual HRESULT put_IndexTypeGUID(BSTR guid) = 0;
  virtual HRESULT get_IndexTypeGUID(BSTR* guid) = 0;
  virtual HRESULT StartIndexing() = 0;
  virtual HRESULT CancelIndexing() = 0;
  virtual HRESULT get_Progress(int16_t* percent) = 0;
  virtual HRESULT get_AccessUnitsProcessed(int32_t* count) = 0;
  virtual HRESULT get_OperationStatus(HRESULT* status) = 0;
};

struct IMpgFileIndexator2 : IMpgFileIndexator {
  static constexpr IID iid = MakeGuid("{D452FE92-6EB7-4503-99E5-4C4C26AB3E35}");

  virtual HRESULT WaitIndexingComplete() = 0;
  virtual HRESULT ContinueIndexing() = 0;
  virtual HRESULT SetIndexingBaseTime(int64_t baseTime) = 0;
};

// The status of a finished run (get_OperationStatus, WaitIndexingComplete)
// whose index was written from a damaged stream: picture headers that could
// not be read were passed over, the pictures around them are indexed.
constexpr HRESULT S_INDEX_DAMAGED_STREAM = MakeHResult(0x00040201u);

constexpr CLSID CLSID_MpgFileIndexator = MakeGuid("{6736EBE9-378A-4EB8-BC6A-D4981D2D4261}");
constexpr IID IID_IMpgFileIndexator = IMpgFileIndexator::iid;
constexpr IID IID_IMpgFileIndexator2 = IMpgFileIndexator2::iid;
