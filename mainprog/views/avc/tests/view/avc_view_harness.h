#pragma once
// What the H.264 view is tested with: a decoder whose IModuleConfig hands
// out whatever record (or VARIANT) a test gives it, pictures built field by
// field, and a connected view with its settings.

#include <functional>
#include <memory>
#include <vector>

#include "mainprog/backend/render/recording_canvas.h"
#include "mainprog/backend/settings_store.h"
#include "mainprog/views/avc/avc_view.h"
#include "platform/dshow/filter.h"

inline bool operator==(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

namespace avc_view_test {

using namespace avc_records;

inline constexpr uint32_t kEverything = 0x1FFF;

class RecordDecoder : public CBaseFilter, public IModuleConfig {
 public:
  explicit RecordDecoder(bool withConfig = true);
  DECLARE_IUNKNOWN
  HRESULT NonDelegatingQueryInterface(REFIID riid, void** ppv) override;
  int GetPinCount() override { return 0; }
  CBasePin* GetPin(int) override { return nullptr; }

  // The record handed out as VT_BYREF (null: a null address).
  void Give(const AvcPictureInfo* record);
  VARIANT value{};
  HRESULT answer = S_OK;
  int asked = 0;

  HRESULT GetValue(const GUID* id, VARIANT* out) override;
  HRESULT SetValue(const GUID*, const VARIANT*) override { return E_NOTIMPL; }
  HRESULT GetParamConfig(const GUID*, IParamConfig**) override { return E_NOTIMPL; }
  HRESULT HasParam(const GUID*) override { return E_NOTIMPL; }
  HRESULT ResetToDefaults() override { return E_NOTIMPL; }
  HRESULT GetParamIDs(int32_t*, GUID*) override { return E_NOTIMPL; }
  HRESULT ApplyChanges(VARIANT*) override { return E_NOTIMPL; }
  HRESULT DiscardChanges() override { return E_NOTIMPL; }
  HRESULT SaveToRegistry(HKEY, const OLECHAR*, BOOL) override { return E_NOTIMPL; }
  HRESULT LoadFromRegistry(HKEY, const OLECHAR*, BOOL) override { return E_NOTIMPL; }
  HRESULT AddNotifySink(IModuleConfigSink*) override { return E_NOTIMPL; }
  HRESULT RemoveNotifySink(IModuleConfigSink*) override { return E_NOTIMPL; }
  HRESULT GetClassID(CLSID* clsid) override { return CBaseFilter::GetClassID(clsid); }
  HRESULT IsDirty() override { return S_FALSE; }
  HRESULT Load(IStream*) override { return E_NOTIMPL; }
  HRESULT Save(IStream*, BOOL) override { return E_NOTIMPL; }
  HRESULT GetSizeMax(uint64_t*) override { return E_NOTIMPL; }

 private:
  CCritSec lock_;
  bool withConfig_;
};

// A picture of W × H macroblocks, every one valid, intra, in an I slice, at
// its own place, until a test says otherwise.
struct BuiltPicture {
  BuiltPicture(int width, int height, uint32_t available = kEverything);
  AvcMbInfo& Mb(int column, int row) { return mbs[size_t(row) * size_t(width) + size_t(column)]; }
  AvcSliceRecord& AddSlice(int firstMb, int ppsId = 0);
  // The record with its tables linked, as a decoder hands it out.
  const AvcPictureInfo* Record();

  int width, height;
  std::vector<AvcSpsRecord> sps;
  std::vector<AvcPpsRecord> pps;
  std::vector<std::unique_ptr<AvcSliceInfo>> slices;
  std::vector<AvcMbInfo> mbs;
  std::unique_ptr<AvcPictureInfo> info;
};

// Macroblock kinds a test sets in one call.
void MakeInter(AvcMbInfo& mb, int sliceType, int kind = 1, int mbType = 0);
inline constexpr int kI = 1, kP = 2, kB = 3;

// A connected view with its decoder and settings.
struct ViewRig {
  ViewRig();
  // Hands `picture` to the decoder and fetches it.
  HRESULT Show(BuiltPicture& picture);
  void Settings(const std::function<void(AppSettings&)>& change);

  ComPtr<RecordDecoder> decoder;
  SettingsStore settings;
  AvcView view;
};

}  // namespace avc_view_test
