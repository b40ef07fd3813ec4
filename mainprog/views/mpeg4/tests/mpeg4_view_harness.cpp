/*
 * Stands in for the decoder: a filter hands out a record built by hand, and the rig connects a
 * view to it. Show places a frame's record in the decoder and has the view fetch it, so tests
 * change the frame first and call Show again afterwards.
 */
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
  // A failing answer leaves the caller's pointer untouched.
  if (FAILED(answer)) return answer;
  *out = record;
  return answer;
}

BuiltFrame::BuiltFrame(int w, int h) : width(w), height(h) {
  // A size of zero or less gives no macroblocks.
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
  // Taken anew on each call, as resizing the vector can move its data.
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

}  // namespace mpeg4_view_test
