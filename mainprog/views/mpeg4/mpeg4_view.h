#pragma once
// The codec view of MPEG-4 Part 2 and H.263 streams decoded by Halcyd.
// After each decoded picture it copies the engine's record and macroblock
// records (through the filter's IDecoderFrameInfo) into a picture of its
// own, and from that copy draws the overlays, describes the macroblock
// under a point, fills the picture's statistics and the headers tree, and
// describes the stream. Nothing it keeps points into the engine's memory.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "mainprog/backend/render/codec_view.h"
#include "mainprog/views/mpeg4/gov_dumper.h"
#include "mainprog/views/mpeg4/h263_picture_header_dumper.h"
#include "mainprog/views/mpeg4/mpeg4_picture_copy.h"
#include "mainprog/views/mpeg4/vol_dumper.h"
#include "mainprog/views/mpeg4/vop_dumper.h"
#include "mainprog/views/mpeg4/vos_dumper.h"
#include "mpeg4dec/filter/decoder_interfaces.h"

class Mpeg4View : public CodecView {
 public:
  Mpeg4View();
  ~Mpeg4View() override;

  // The base part, then the filter's IDecoderFrameInfo (none: E_FAIL).
  HRESULT Connect(IBaseFilter* decoder, const SettingsStore* settings) override;
  // Replaces the copy with the engine's current record. E_FAIL, with no
  // picture, when the filter fails or the record is refused (see
  // RefusedRecords); a null record leaves no picture and answers the
  // filter's result.
  HRESULT FetchPictureData() override;
  // Draws the overlays the settings switch on, in the order quantiser,
  // sizes, packet boundaries, types, partitions, vectors. E_FAIL when not
  // connected; S_OK without a picture.
  HRESULT DrawOverlays(OverlayCanvas& canvas) override;
  bool DrawsOverlays() override { return DrawsSwitchedOnOverlays(); }
  RECT* GetMbRect(RECT* rect, int x, int y) override;
  // These pictures are never interlaced as the views show them.
  int IsInterlacedPicture() override { return 0; }
  bool UseSolidFields() override { return false; }
  HRESULT GetMbInfoText(int x, int y, std::string* text) override;
  // The VOS, VOL, GOV, VOP and H.263 blocks of the headers the picture's
  // record holds, each made when its header first appears and removed when
  // it is gone. E_POINTER without a picture or a target.
  HRESULT FillHeadersTree(HeaderTreeTarget* target) override;
  HRESULT GetStatistics(FrameStatistics* statistics) override;
  HRESULT GetFileInfoText(StreamDescription* description) override;

  // Records refused since construction.
  uint32_t RefusedRecords() const { return refused_.load(); }

 private:
  void ReleasePicture();

  ComPtr<mpeg4dec::IDecoderFrameInfo> frameInfo_;
  Mpeg4PictureCopy picture_;
  std::unique_ptr<VosDumper> vos_;
  std::unique_ptr<VolDumper> vol_;
  std::unique_ptr<VopDumper> vop_;
  std::unique_ptr<GovDumper> gov_;
  std::unique_ptr<H263PictureHeaderDumper> h263_;
  std::atomic<uint32_t> refused_{0};
};
