#pragma once
// The analyser's one interface, in slot order. A client opens a file, picks
// the demultiplexer's video output, starts the delivery, polls the progress
// and, at 100, analyses and reads the results.

#include "platform/com/bstr.h"
#include "platform/com/unknown.h"

struct IHrdAnalyzer : IUnknown {
  static constexpr IID iid = MakeGuid("{D9038785-ED6C-4326-A025-5B78A419B614}");

  virtual HRESULT Open(const OLECHAR* file) = 0;
  virtual HRESULT Analyze() = 0;
  virtual HRESULT PauseFeed() = 0;
  virtual HRESULT ResumeFeed() = 0;
  virtual HRESULT Start(int32_t pinIndex) = 0;
  virtual HRESULT GetProgress(int32_t* percent) = 0;
  virtual HRESULT GetPointCount(int32_t* count) = 0;
  virtual HRESULT GetPictureCount(int32_t* count) = 0;
  virtual HRESULT GetPictureTime(int32_t index, double* removal) = 0;
  virtual HRESULT GetPoint(int32_t index, double* time, int32_t* fullness) = 0;
  virtual HRESULT GetVideoPinName(int32_t index, BSTR* name) = 0;
  virtual HRESULT GetMpeg2PictureInfo(int32_t index, double* arrival, double* removal, int32_t* size, int32_t* type,
                                      int32_t* extra) = 0;
  virtual HRESULT GetH264PictureInfo(int32_t index, double* arrival, double* removal, int32_t* size, int32_t* type,
                                     int32_t* extra) = 0;
  virtual HRESULT GetVc1PictureInfo(int32_t index, double* removal, int32_t* size) = 0;
  virtual HRESULT GetBufferParams(int32_t* bufferBytes, int32_t* bitRate, double* frameRate) = 0;
  virtual HRESULT GetEvent(int32_t index, double* time, int32_t* code, int32_t* value) = 0;
  // 1 after a constant-rate model, 0 after a variable-rate one; E_FAIL when
  // none or the VC-1 model ran.
  virtual HRESULT GetRateMode(int32_t* constantRate) = 0;
  // 0 none, 1 MPEG-2 video, 2 H.264, 3 VC-1.
  virtual HRESULT GetStreamKind(int32_t* kind) = 0;
};

constexpr IID IID_IHrdAnalyzer = IHrdAnalyzer::iid;
constexpr CLSID CLSID_HrdAnalyzer = IHrdAnalyzer::iid;
