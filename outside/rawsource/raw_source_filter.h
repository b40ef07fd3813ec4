#pragma once
// The raw-video source filter: plays a file of raw YUV pictures (YV12,
// UYVY, or I420 delivered as YV12) through one output pin. The file comes
// from IFileSourceFilter::Load (a path of any length) or from the path
// field of the parameter record; the picture size, rate and format from
// the record (IRawVideoSourceConfig) or the saved parameters
// (IPersistStream).

#include "outside/rawsource/raw_picture_file.h"
#include "outside/rawsource/raw_source_config.h"
#include "outside/rawsource/raw_source_pin.h"
#include "platform/com/persist.h"
#include "platform/dshow/filter.h"
#include "platform/dshow/registration.h"

namespace outside {

class CRawVideoSource : public CBaseFilter, public IFileSourceFilter, public IRawVideoSourceConfig,
                        public IPersistStream {
 public:
  static CUnknown* CreateInstance(IUnknown* outer, HRESULT* phr);
  ~CRawVideoSource() override;

  DECLARE_IUNKNOWN
  HRESULT NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

  int GetPinCount() override { return 1; }
  CBasePin* GetPin(int n) override { return n == 0 ? &pin_ : nullptr; }
  HRESULT GetClassID(CLSID* clsid) override { return CBaseFilter::GetClassID(clsid); }

  // IFileSourceFilter: a regular file, while stopped; the media type is
  // not used (the record says what the pictures are).
  HRESULT Load(const char16_t* fileName, const AM_MEDIA_TYPE* mt) override;
  HRESULT GetCurFile(char16_t** fileName, AM_MEDIA_TYPE* mt) override;

  // IRawVideoSourceConfig
  HRESULT GetParameters(uint8_t* record) override;
  HRESULT SetParameters(const uint8_t* record) override;
  HRESULT GetTrailingBytes(int64_t* bytes) override;

  // IPersistStream: width, height, rate and format (the file is not saved).
  HRESULT IsDirty() override { return S_OK; }
  HRESULT Load(IStream* stream) override;
  HRESULT Save(IStream* stream, BOOL clearDirty) override;
  HRESULT GetSizeMax(uint64_t* size) override;

  // --- for the pin, under the filter lock ---
  // S_OK with the parameters and the file's layout when pictures can flow;
  // else why not.
  HRESULT Playable(RawSourceParameters* params, RawFileLayout* layout);
  const RawPictureFile& File() const { return file_; }

 private:
  explicit CRawVideoSource(IUnknown* outer);
  // Takes checked parameters and, when given, a newly opened file; refuses
  // what the connected output could not carry. Under the filter lock.
  HRESULT Adopt(const RawSourceParameters& params, RawPictureFile* newFile);
  bool SamePictureType(const RawSourceParameters& a, const RawSourceParameters& b) const;

  CCritSec lock_;
  CRawSourcePin pin_;
  RawPictureFile file_;
  RawSourceParameters params_;  // width and height 0 until set; path unused (file_ has it)
};

std::span<const CFactoryTemplate> RawVideoSourceTemplates();
HRESULT RegisterRawVideoSource(BOOL doRegister);
// A new filter for a class factory (or tests), null with *phr on failure.
inline CUnknown* CreateRawVideoSource(IUnknown* outer, HRESULT* phr) {
  return CRawVideoSource::CreateInstance(outer, phr);
}

}  // namespace outside
