#pragma once
// The codec view of H.264 streams. After each decoded picture it copies the
// decoder's record (through the decoder's IModuleConfig) into a picture of
// its own, and from that copy draws the overlays, finds and describes the
// macroblock under a point, fills the picture's statistics and the headers
// tree, and describes the stream. Nothing it keeps points into the
// decoder's memory.

#include <atomic>
#include <cstdint>
#include <string>

#include "mainprog/backend/render/codec_view.h"
#include "mainprog/views/avc/avc_header_tree.h"
#include "mainprog/views/avc/avc_mb_map.h"
#include "mainprog/views/avc/avc_picture_copy.h"
#include "mainprog/views/avc/sei_store.h"
#include "moduleconfig/interfaces.h"

// The display map is asked for before any picture arrived.
inline constexpr HRESULT E_PENDING = MakeHResult(0x8000000Au);

// The decoder's parameter that answers the address of its current
// picture record.
inline constexpr GUID kAvcPictureRecordParam = MakeGuid("{63DDB9C2-E601-42BB-BBFA-3376A2E017AF}");

class AvcView : public CodecView {
 public:
  AvcView();
  ~AvcView() override;

  // The base part, then the decoder's IModuleConfig (none: E_FAIL).
  HRESULT Connect(IBaseFilter* decoder, const SettingsStore* settings) override;
  // Replaces the copy with the decoder's current record. E_FAIL, with no
  // picture, when the decoder fails, answers another VARIANT type than
  // VT_BYREF, or gives a record that is refused (see RefusedRecords); a
  // null address leaves no picture and answers the decoder's result.
  HRESULT FetchPictureData() override;
  // Draws the overlays the settings switch on, in the order quantiser,
  // sizes, slice boundaries, types, partitions, vectors, reference
  // indices. E_FAIL when not connected; S_OK without a picture.
  HRESULT DrawOverlays(OverlayCanvas& canvas) override;
  bool DrawsOverlays() override { return DrawsSwitchedOnOverlays(); }
  RECT* GetMbRect(RECT* rect, int x, int y) override;
  // The picture's interlace value, or the last one answered without a
  // picture. No lock: the streaming thread may be fetching.
  int IsInterlacedPicture() override;
  bool UseSolidFields() override;
  HRESULT GetMbInfoText(int x, int y, std::string* text) override;
  HRESULT FillHeadersTree(HeaderTreeTarget* target) override;
  HRESULT GetStatistics(FrameStatistics* statistics) override;
  HRESULT GetFileInfoText(StreamDescription* description) override;

  // Each overlay alone; S_OK, E_FAIL when not connected or on an exception.
  HRESULT DrawQuantiser(OverlayCanvas& canvas, bool numbers);
  HRESULT DrawMbSizes(OverlayCanvas& canvas);
  HRESULT DrawSliceBoundaries(OverlayCanvas& canvas);
  HRESULT DrawMbTypes(OverlayCanvas& canvas);
  HRESULT DrawPartitions(OverlayCanvas& canvas);
  HRESULT DrawMotionVectors(OverlayCanvas& canvas);
  HRESULT DrawFirstRefIds(OverlayCanvas& canvas);

  HRESULT ReleasePicture();
  // Rebuilds the display map for the current interlace-view setting;
  // E_PENDING without a picture.
  HRESULT BuildMbMap();
  // The valid record shown at (x, y), or null. The record stays the view's:
  // read it only while the picture cannot change.
  const avc_records::AvcMbInfo* MbAtPoint(int x, int y);

  // Records refused since construction (impossible sizes, missing tables,
  // slice lists longer than the picture).
  uint32_t RefusedRecords() const { return refused_.load(); }

 private:
  template <class Draw>
  HRESULT DrawOne(Draw&& draw);
  int CurrentInterlaceView() const;

  ComPtr<IModuleConfig> config_;
  AvcPictureCopy picture_;
  AvcMbMap map_;
  int mapInterlaceView_ = 0;
  SeiStore sei_;
  AvcHeaderTree headers_;
  std::atomic<int> pictureInterlace_{0};
  std::atomic<int> lastInterlace_{0};
  std::atomic<bool> hasPicture_{false};
  std::atomic<uint32_t> refused_{0};
};
