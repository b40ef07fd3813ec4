/*
 * Lists an MP4's pictures by asking the demultiplexer filter for its analyzer, having that build
 * the list once in Open, then fetching single records on demand.
 */
#include "mainprog/backend/sources/demux_frame_source.h"

#include <limits>

HRESULT CDemuxFrameSource::Open(const std::string& mediaFile, int64_t mediaFileSize) {
  analyzer_ = nullptr;
  if (!filter_) return E_FAIL;
  mp4demux::IMP4Analyzer* analyzer = nullptr;
  HRESULT hr = filter_.Get()->QueryInterface(mp4demux::IID_IMP4Analyzer, reinterpret_cast<void**>(&analyzer));
  if (FAILED(hr)) return hr;
  analyzer_.Attach(analyzer);
  // One record per video sample the demultiplexer delivers.
  uint64_t count = 0;
  if (hr = analyzer_->BuildFrameList(&count); FAILED(hr)) return hr;
  // Rows are indexed by int32_t, so a longer list is cut at 2147483647.
  SetOpened(int32_t(std::min<uint64_t>(count, std::numeric_limits<int32_t>::max())), mediaFile, mediaFileSize);
  return S_OK;
}

mp4demux::MP4FrameInfo CDemuxFrameSource::Record(int32_t i) {
  mp4demux::MP4FrameInfo info{};
  if (FAILED(analyzer_->GetFrameInfo(i, &info))) {
    info = {};
    // ReadNumber subtracts one, so 1 here gives picture number 0, not -1.
    info.displayNumber = 1;
  }
  return info;
}
