#include "mainprog/backend/sources/avi_frame_source.h"

#include <algorithm>
#include <limits>

#include "outside/avisplitter/avi_timeline.h"
#include "outside/avisplitter/avi_tracks.h"
#include "spl/mpeg4/mpeg4_hdr_vid_obj_plane.h"
#include "spl/mpeg4/mpeg4_parser.h"
#include "spl/ves/ves_parser.h"
#include "spl/ves/ves_picture_hdr.h"
#include "spl/ves/ves_start_code.h"

namespace {

constexpr uint8_t kVopStartCode = 0xB6;
constexpr size_t kBitmapInfoHeaderSize = 40;
// Small enough to stay in the cache while its pictures are typed.
constexpr size_t kWindowSize = 256 << 10;

}  // namespace

namespace {

// The type `typeOf` gives the first unit that starts with `code` (a picture
// header), 2 ("B or not determined") when there is none.
template <class Parser, class TypeOf>
int32_t FirstPictureType(Parser& parser, const uint8_t* data, size_t size, uint8_t code, TypeOf typeOf) {
  if (size > std::numeric_limits<uint32_t>::max()) size = std::numeric_limits<uint32_t>::max();
  parser.SetData(data, uint32_t(size));
  parser.SetEndOfInput(true);
  while (const uint8_t* unit = parser.FindNext())
    if (unit[3] == code) return typeOf(unit, parser.GetUnitSize());
  return 2;
}

}  // namespace

int32_t Mpeg4SampleType(const uint8_t* data, size_t size) {
  SPL_MPEG4::MPEG4Parser parser;
  return FirstPictureType(parser, data, size, kVopStartCode, [](const uint8_t* unit, uint32_t unitSize) {
    SPL_MPEG4::MPEG4HdrVidObjPlane vop;
    if (!vop.ParseCodingType(unit, unitSize)) return 2;
    // S-VOPs are predicted from the picture before them, as P-VOPs are.
    switch (vop.vop_coding_type) {
      case SPL_MPEG4::Vop_I: return 0;
      case SPL_MPEG4::Vop_B: return 2;
      default: return 1;
    }
  });
}

int32_t Mpeg12SampleType(const uint8_t* data, size_t size) {
  SPL_VES::VESParser parser;
  parser.SetPassOverSlices(true);
  return FirstPictureType(parser, data, size, SPL_VES::kPictureStartCode, [](const uint8_t* unit, uint32_t unitSize) {
    SPL_VES::VESPictureHdr picture;
    if (!picture.Parse(unit, unitSize)) return 2;
    const int32_t type = picture.picture_coding_type;
    return type == SPL_VES::Picture_I ? 0 : type == SPL_VES::Picture_P ? 1 : 2;
  });
}

HRESULT CAviFrameSource::Open(const std::string& fileName, int64_t mediaFileSize) {
  sampleIndex_ = -1;
  windowSize_ = 0;
  if (FAILED(avi_.Open(fileName))) return E_FAIL;
  const int stream = avi_.FindStream(avifile::streamtypeVIDEO, 0);
  if (stream < 0) return E_FAIL;
  stream_ = size_t(stream);
  const auto& samples = avi_.Stream(stream_).samples;
  const size_t count = std::min<size_t>(samples.size(), std::numeric_limits<int32_t>::max());
  // MPEG-1/2 video opens with its sequence header.
  const auto first = std::find_if(samples.begin(), samples.begin() + ptrdiff_t(count),
                                  [](const avifile::AviSample& s) { return s.size > 0; });
  const bool firstRead = first != samples.begin() + ptrdiff_t(count) && ReadSample(int32_t(first - samples.begin()));
  mpeg12_ = firstRead &&
            SPL_VES::IsStartCode(sample_, uint32_t(std::min<size_t>(sampleSize_, 4)), SPL_VES::kSequenceHeaderCode);
  listed_.clear();
  avisplitter::AviTracks tracks;
  const avisplitter::AviTrack* video = tracks.Build(avi_) ? tracks.Video() : nullptr;
  if (video && video->stream == stream_) {
    for (size_t i = 0; i < count; ++i)
      if (video->display[i] < video->frames) listed_.push_back({i, video->display[i]});
    // A packed reference shown after the last chunk's place.
    if (listed_.size() < video->frames && video->frames - 1 <= std::numeric_limits<int32_t>::max())
      listed_.push_back({video->decodeOfDisplay[video->frames - 1], uint32_t(video->frames - 1)});
  } else {
    for (size_t i = 0; i < count; ++i) listed_.push_back({i, uint32_t(i)});
  }
  SetOpened(int32_t(listed_.size()), fileName, mediaFileSize);
  return S_OK;
}

HRESULT CAviFrameSource::OpenIndexFile(const std::string&, std::string*) { return E_NOTIMPL; }

int64_t CAviFrameSource::ReadOffset(int32_t i) { return avi_.Stream(stream_).samples[SampleOf(i)].offset; }

int64_t CAviFrameSource::ReadTime(int32_t i) {
  const avifile::AviStreamInfo& info = avi_.Stream(stream_).info;
  return avisplitter::UnitsToTime(listed_[size_t(i)].number, info.scale, info.rate);
}

int64_t CAviFrameSource::ReadSize(int32_t i) { return ReadSample(int32_t(SampleOf(i))) ? int64_t(sampleSize_) : 0; }

int32_t CAviFrameSource::ReadFrameType(int32_t i) {
  if (!ReadSample(int32_t(SampleOf(i)))) return 0;
  return mpeg12_ ? Mpeg12SampleType(sample_, sampleSize_) : Mpeg4SampleType(sample_, sampleSize_);
}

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
