#include "mainprog/backend/sources/avi_frame_source.h"

#include <algorithm>
#include <limits>

#include "spl/mpeg4/mpeg4_hdr_vid_obj_plane.h"
#include "spl/mpeg4/mpeg4_parser.h"

namespace {

constexpr uint8_t kVopStartCode = 0xB6;
constexpr size_t kBitmapInfoHeaderSize = 40;
constexpr int64_t kUnitsPerSecond = 10'000'000;
// Small enough to stay in the cache while its pictures are typed.
constexpr size_t kWindowSize = 256 << 10;

}  // namespace

int32_t Mpeg4SampleType(const uint8_t* data, size_t size) {
  if (size > std::numeric_limits<uint32_t>::max()) size = std::numeric_limits<uint32_t>::max();
  SPL_MPEG4::MPEG4Parser parser;
  parser.SetData(data, uint32_t(size));
  parser.SetEndOfInput(true);
  while (const uint8_t* unit = parser.FindNext()) {
    if (unit[3] != kVopStartCode) continue;
    SPL_MPEG4::MPEG4HdrVidObjPlane vop;
    if (!vop.ParseCodingType(unit, parser.GetUnitSize())) break;
    switch (vop.vop_coding_type) {
      case SPL_MPEG4::Vop_P: return 1;
      case SPL_MPEG4::Vop_B: return 2;
      default: return 0;
    }
  }
  return 2;
}

HRESULT CAviFrameSource::Open(const std::string& fileName, int64_t mediaFileSize) {
  sampleIndex_ = -1;
  windowSize_ = 0;
  if (FAILED(avi_.Open(fileName))) return E_FAIL;
  const int stream = avi_.FindStream(avifile::streamtypeVIDEO, 0);
  if (stream < 0) return E_FAIL;
  stream_ = size_t(stream);
  SetOpened(int32_t(std::min<size_t>(avi_.Stream(stream_).samples.size(), std::numeric_limits<int32_t>::max())),
            fileName, mediaFileSize);
  return S_OK;
}

HRESULT CAviFrameSource::OpenIndexFile(const std::string&, std::string*) { return E_NOTIMPL; }

int64_t CAviFrameSource::ReadOffset(int32_t i) { return avi_.Stream(stream_).samples[size_t(i)].offset; }

int64_t CAviFrameSource::ReadTime(int32_t i) {
  const avifile::AviStreamInfo& info = avi_.Stream(stream_).info;
  if (info.rate == 0) return 0;
  // i × scale × 10^7 needs up to 86 bits.
  const unsigned __int128 time = (unsigned __int128)(uint32_t(i)) * info.scale * kUnitsPerSecond / info.rate;
  return time > (unsigned __int128)std::numeric_limits<int64_t>::max() ? 0 : int64_t(time);
}

int64_t CAviFrameSource::ReadSize(int32_t i) { return ReadSample(i) ? int64_t(sampleSize_) : 0; }

int32_t CAviFrameSource::ReadFrameType(int32_t i) { return ReadSample(i) ? Mpeg4SampleType(sample_, sampleSize_) : 0; }

bool CAviFrameSource::ReadSample(int32_t i) {
  if (i == sampleIndex_) return true;
  // Pictures are described by a BITMAPINFOHEADER, or a longer header that
  // starts with one.
  if (avi_.Stream(stream_).format.size() < kBitmapInfoHeaderSize) return false;
  sampleIndex_ = -1;
  const avifile::AviSample& sample = avi_.Stream(stream_).samples[size_t(i)];
  const bool inWindow = sample.offset >= windowStart_ && sample.offset - windowStart_ + int64_t(sample.size) <= int64_t(windowSize_);
  if (!inWindow) {
    // The index keeps samples within the file, so the window stays bounded by it.
    if (window_.size() < std::max<size_t>(kWindowSize, sample.size)) window_.resize(std::max<size_t>(kWindowSize, sample.size));
    windowStart_ = sample.offset;
    if (FAILED(avi_.ReadBytes(windowStart_, window_.data(), window_.size(), &windowSize_)) || windowSize_ < sample.size) {
      windowSize_ = 0;
      return false;
    }
  }
  sample_ = window_.data() + (sample.offset - windowStart_);
  sampleSize_ = sample.size;
  sampleIndex_ = i;
  return true;
}
