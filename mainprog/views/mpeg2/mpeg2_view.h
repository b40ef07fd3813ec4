#pragma once
// The codec view of MPEG-1 and MPEG-2 streams. After each decoded picture it
// copies the decoder's record (through the decoder's IModuleConfig) with its
// macroblock table, and from that copy draws the six overlays, finds and
// describes the macroblock under a point, fills the picture's statistics
// and the headers tree, and describes the stream. Nothing it keeps points
// into the decoder's memory.

#include <atomic>
#include <cstdint>
#include <string>

#include "mainprog/backend/render/codec_view.h"
#include "mainprog/views/mpeg2/mpeg2_arrangement.h"
#include "mainprog/views/mpeg2/mpeg2_header_tree.h"
#include "mainprog/views/mpeg2/mpeg2_picture_copy.h"
#include "moduleconfig/interfaces.h"

// The decoder's parameter that answers the address of its current picture
// record.
inline constexpr GUID kMpeg2PictureRecordParam = MakeGuid("{81A015E4-A01F-4745-9355-5731AD89BA5F}");

class Mpeg2View : public CodecView {
 public:
  Mpeg2View();
  ~Mpeg2View() override;

  // The base part, then the decoder's IModuleConfig (none: E_FAIL).
  HRESULT Connect(IBaseFilter* decoder, const SettingsStore* settings) override;
  // Replaces the copy with the decoder's current record. E_FAIL, with no
  // picture, when the decoder fails, answers another VARIANT type than
  // VT_BYREF, or gives a record that is refused (see RefusedRecords); a
  // null address leaves no picture and answers the decoder's result.
  HRESULT FetchPictureData() override;
  // Draws the overlays the settings switch on, in the order quantiser,
  // sizes, slice boundaries, types, partitions, vectors. E_FAIL when not
  // connected; S_OK without a picture.
  HRESULT DrawOverlays(OverlayCanvas& canvas) override;
  bool DrawsOverlays() override { return DrawsSwitchedOnOverlays(); }
  // Rows are 8 high for a frame picture shown as solid fields, else 16;
  // (0, 0, 16, 8) before the first picture.
  RECT* GetMbRect(RECT* rect, int x, int y) override;
  // Whether the sequence is interlaced (its extension's
  // progressive_sequence is 0); 0 without the extension; the last answer
  // without a picture. No lock: the streaming thread may be fetching.
  int IsInterlacedPicture() override;
  // Always: the picture is shown as solid fields whenever the setting asks.
  bool UseSolidFields() override { return true; }
  HRESULT GetMbInfoText(int x, int y, std::string* text) override;
  HRESULT FillHeadersTree(HeaderTreeTarget* target) override;
  HRESULT GetStatistics(FrameStatistics* statistics) override;
  HRESULT GetFileInfoText(StreamDescription* description) override;

  // Each overlay alone; S_OK, E_FAIL when not connected.
  HRESULT DrawQuantiser(OverlayCanvas& canvas, bool numbers);
  HRESULT DrawMbSizes(OverlayCanvas& canvas);
  HRESULT DrawSliceBoundaries(OverlayCanvas& canvas);
  HRESULT DrawMbTypes(OverlayCanvas& canvas);
  HRESULT DrawPartitions(OverlayCanvas& canvas);
  HRESULT DrawMotionVectors(OverlayCanvas& canvas);

  // Records refused since construction (impossible sizes, no table).
  uint32_t RefusedRecords() const { return refused_.load(); }

 private:
  void ReleasePicture();
  Mpeg2Layout CurrentLayout() const;
  template <class Draw>
  HRESULT DrawOne(Draw&& draw);

  ComPtr<IModuleConfig> config_;
  Mpeg2PictureCopy picture_;
  Mpeg2HeaderTree headers_;
  // Written by the fetch (under the lock), read by IsInterlacedPicture
  // (without it).
  std::atomic<bool> hasPicture_{false};
  std::atomic<int> sequenceInterlace_{0};
  std::atomic<int> lastInterlace_{0};
  std::atomic<uint32_t> refused_{0};
};
