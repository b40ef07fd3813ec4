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
#include "mainprog/views/tests/record_decoder.h"
#include "mainprog/views/tests/view_rig.h"

namespace avc_view_test {

using namespace avc_records;

inline constexpr uint32_t kEverything = 0x1FFF;

// The H.264 decoder's record parameter.
class RecordDecoder : public view_test::RecordDecoder {
 public:
  explicit RecordDecoder(bool withConfig = true) : view_test::RecordDecoder(kAvcPictureRecordParam, withConfig) {}
  void Give(const AvcPictureInfo* record) { GiveAddress(record); }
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
  void Settings(const std::function<void(AppSettings&)>& change) { view_test::ChangeSettings(settings, change); }
  // The calls of the overlays `switches` turns on (all others off), without
  // the selection keeping.
  std::vector<std::string> Drawn(const std::function<void(AppSettings&)>& switches) {
    return view_test::DrawnOverlays(view, settings, switches);
  }

  ComPtr<RecordDecoder> decoder;
  SettingsStore settings;
  AvcView view;
};

using view_test::Hex;

}  // namespace avc_view_test
