#include "mainprog/views/mpeg4/tests/mpeg4_view_harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

namespace mpeg4_view_test {

FrameInfoDecoder::FrameInfoDecoder(bool withFrameInfo)
    : CBaseFilter("frame info decoder", nullptr, &lock_, GUID{}), withFrameInfo_(withFrameInfo) {}

HRESULT FrameInfoDecoder::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
  if (riid == mpeg4dec::IID_IDecoderFrameInfo) {
    if (!withFrameInfo_) {
      *ppv = nullptr;
      return E_NOINTERFACE;
    }
    return GetInterface(static_cast<mpeg4dec::IDecoderFrameInfo*>(this), ppv);
  }
  return CBaseFilter::NonDelegatingQueryInterface(riid, ppv);
}

HRESULT FrameInfoDecoder::GetFrameInfo(DecodedFrameInfo** out) {
  if (FAILED(answer)) return answer;
  *out = record;
  return answer;
}

BuiltFrame::BuiltFrame(int w, int h) : width(w), height(h) {
  mbs.resize(w > 0 && h > 0 ? size_t(w) * size_t(h) : 0);
  for (MacroblockInfo& mb : mbs) {
    mb = MacroblockInfo{};
    mb.type = mpeg4dec::MB_INTRA;
    mb.quantiser = 2;
  }
  info.mb_width = static_cast<uint32_t>(w);
  info.mb_height = static_cast<uint32_t>(h);
}

DecodedFrameInfo* BuiltFrame::Record() {
  info.macroblocks = mbs.data();
  return &info;
}

ViewRig::ViewRig() : decoder(new FrameInfoDecoder) {
  EXPECT_EQ(view.Connect(static_cast<IBaseFilter*>(decoder.Get()), &settings), S_OK);
}

HRESULT ViewRig::Show(BuiltFrame& frame) {
  decoder->record = frame.Record();
  return view.FetchPictureData();
}

void ViewRig::Settings(const std::function<void(AppSettings&)>& change) {
  AppSettings s = *settings.Current();
  change(s);
  settings.Publish(s);
}

std::vector<std::string> ViewRig::Drawn(const std::function<void(AppSettings&)>& switches) {
  Settings([&](AppSettings& s) {
    s.m_bMbQuantVisible = s.m_bNumbersOnQuantizer = s.m_bMbSizeVisible = s.m_bMbSliceBndVisible = 0;
    s.m_bMbTypesVisible = s.m_bMbPartitionVisible = s.m_bMbMVectorsVisible = s.m_bFirstRefIDVisible = 0;
    switches(s);
  });
  RecordingCanvas canvas;
  EXPECT_EQ(view.DrawOverlays(canvas), S_OK);
  std::vector<std::string> calls = canvas.Calls();
  std::erase_if(calls, [](const std::string& c) { return c == "SaveSelection" || c == "RestoreSelection"; });
  return calls;
}

std::string Hex(COLORREF c) {
  char text[8];
  snprintf(text, sizeof text, "%06x", c);
  return text;
}

}  // namespace mpeg4_view_test
