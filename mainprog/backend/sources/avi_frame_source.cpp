#include "mainprog/backend/sources/avi_frame_source.h"

#include <algorithm>
#include <limits>
#include <span>

#include "mainprog/backend/frame_records.h"
#include "mainprog/backend/sources/avi_h26x_pictures.h"
#include "outside/avisplitter/avi_tracks.h"
#include "outside/avisplitter/avi_vop_headers.h"
#include "spl/mpeg4/mpeg4_hdr_vid_obj_plane.h"
#include "spl/mpeg4/mpeg4_parser.h"
#include "spl/ves/ves_parser.h"
#include "spl/ves/ves_picture_hdr.h"
#include "spl/ves/ves_start_code.h"

namespace {

constexpr uint8_t kVopStartCode = 0xB6;
constexpr size_t kBitmapInfoHeaderSize = 40;
constexpr int64_t kUnitsPerSecond = 10'000'000;
// Small enough to stay in the cache while its pictures are typed.
constexpr size_t kWindowSize = 256 << 10;

// Where the VOP start code at or after `from` begins, `size` when none does.
size_t FindVop(const uint8_t* data, size_t size, size_t from) {
  for (size_t i = from; i + 3 < size; ++i)
    if (data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 1 && data[i + 3] == kVopStartCode) return i;
  return size;
}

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
  rows_.clear();
  if (FAILED(avi_.Open(fileName))) return E_FAIL;
  const int stream = avi_.FindStream(avifile::streamtypeVIDEO, 0);
  if (stream < 0) return E_FAIL;
  stream_ = size_t(stream);
  const auto& samples = avi_.Stream(stream_).samples;
  // MPEG-1/2 video opens with its sequence header.
  const auto first =
      std::find_if(samples.begin(), samples.end(), [](const avifile::AviSample& s) { return s.size > 0; });
  const bool mpeg12 = first != samples.end() && ReadSample(size_t(first - samples.begin())) &&
                      SPL_VES::IsStartCode(sample_, uint32_t(std::min<size_t>(sampleSize_, 4)),
                                           SPL_VES::kSequenceHeaderCode);
  // The splitter places the pictures of the codecs whose types it reads.
  avisplitter::AviTracks tracks;
  const avisplitter::AviTrack* video = tracks.Build(avi_) ? tracks.Video() : nullptr;
  if (video && video->stream == stream_ && video->displayTimes && video->display.size() == samples.size())
    ListPlacedPictures(*video, mpeg12);
  else if (!ListCodedPictures())
    ListChunks();
  SetOpened(int32_t(std::min<size_t>(rows_.size(), std::numeric_limits<int32_t>::max())), fileName, mediaFileSize);
  return S_OK;
}

HRESULT CAviFrameSource::OpenIndexFile(const std::string&, std::string*) { return E_NOTIMPL; }

void CAviFrameSource::ListPlacedPictures(const avisplitter::AviTrack& track, bool mpeg12) {
  const auto& samples = avi_.Stream(stream_).samples;
  const std::vector<uint8_t>& format = avi_.Stream(stream_).format;
  const size_t n = samples.size();
  // The picture each chunk shows, by its own bytes: its own, until a
  // packed bitstream says otherwise.
  std::vector<Row> shown(n);
  std::vector<avisplitter::VopStart> vops(n);
  std::vector<size_t> second(n, 0);  // where a second VOP starts, 0 for none
  std::vector<int32_t> secondType(n, kFrameB);
  avisplitter::Mpeg4SampleReader reader(format.size() > kBitmapInfoHeaderSize
                                            ? std::span(format).subspan(kBitmapInfoHeaderSize)
                                            : std::span<const uint8_t>());
  for (size_t i = 0; i < n; ++i) {
    shown[i].offset = samples[i].offset;
    shown[i].size = samples[i].size;
    shown[i].type = kFrameB;
    if (samples[i].size == 0 || !ReadSample(i)) continue;
    if (mpeg12) {
      shown[i].type = Mpeg12SampleType(sample_, sampleSize_);
      continue;
    }
    vops[i] = reader.Read({sample_, sampleSize_});
    shown[i].type = Mpeg4SampleType(sample_, sampleSize_);
    const size_t vop = FindVop(sample_, sampleSize_, 0);
    if (const size_t next = vop < sampleSize_ ? FindVop(sample_, sampleSize_, vop + 4) : sampleSize_;
        next < sampleSize_) {
      second[i] = next;
      secondType[i] = Mpeg4SampleType(sample_ + next, sampleSize_ - next);
    }
  }
  if (!mpeg12 && reader.IsPacked()) {
    // A reference packed with the B-VOP shown before it: the B-VOP is
    // shown at the chunk's place, the reference at its placeholder's. The
    // reference a stream ends on before its placeholder is shown at the
    // place of the B-VOP its decoder leaves out, with that B-VOP's chunk
    // (its own when no B-VOP follows, and then by its bytes alone).
    std::vector<uint32_t> places = avisplitter::PackedReferencePlaces(vops);
    const std::optional<size_t> end = avisplitter::LastReferenceWithoutPlaceholder(vops);
    if (end && second[*end] != 0 && secondType[*end] == kFrameB)
      places[*end] = uint32_t(avisplitter::LeftOutBVop(vops, *end));
    for (size_t i = 0; i < n; ++i) {
      if (places[i] == i && second[i] != 0 && end == i) shown[i].size = int64_t(second[i]);
      if (places[i] == i || second[i] == 0) continue;
      Row& reference = shown[places[i]];
      reference.offset = samples[i].offset;
      reference.size = int64_t(second[i]);
      reference.type = shown[i].type;
      shown[i].offset = samples[i].offset + int64_t(second[i]);
      shown[i].size = int64_t(samples[i].size) - int64_t(second[i]);
      shown[i].type = secondType[i];
    }
  }
  // Numbered by the places of the pictures shown, in chunk order.
  // A chunk whose picture the decoder leaves out shows none.
  const auto showsPicture = [&](size_t i) {
    return samples[i].size > 0 && track.display[i] < track.frames && !(i < track.leftOut.size() && track.leftOut[i]);
  };
  std::vector<uint32_t> places;
  for (size_t i = 0; i < n; ++i)
    if (showsPicture(i)) places.push_back(track.display[i]);
  std::sort(places.begin(), places.end());
  for (size_t i = 0; i < n; ++i) {
    if (!showsPicture(i)) continue;
    Row row = shown[i];
    row.frame = int32_t(track.display[i]);
    row.number = int32_t(std::lower_bound(places.begin(), places.end(), track.display[i]) - places.begin());
    row.time = track.starts[i];
    rows_.push_back(row);
  }
}

bool CAviFrameSource::ListCodedPictures() {
  const auto& samples = avi_.Stream(stream_).samples;
  const size_t n = std::min<size_t>(samples.size(), std::numeric_limits<int32_t>::max());
  // Only the chunks that hold a picture: an empty one is a dropped frame.
  std::vector<uint32_t> chunks;
  for (size_t i = 0; i < n; ++i)
    if (samples[i].size > 0) chunks.push_back(uint32_t(i));
  if (chunks.empty() || !ReadSample(chunks[0])) return false;
  const bool h263 = H263SampleType(sample_, sampleSize_) >= 0;
  H264ChunkReader h264;
  std::vector<H264ChunkReader::Picture> pictures(chunks.size());
  bool any = false;
  for (size_t j = 0; j < chunks.size(); ++j) {
    H264ChunkReader::Picture& picture = pictures[j];
    // An unreadable chunk is shown right after the one before it.
    if (j > 0) picture.order = pictures[j - 1].order;
    if (!ReadSample(chunks[j])) continue;
    if (h263) {
      const int32_t type = H263SampleType(sample_, sampleSize_);
      picture.type = type >= 0 ? type : kFrameB;  // not determined
      picture.order = int64_t(j);
      any = true;
    } else if (h264.Read(sample_, sampleSize_, &picture)) {
      any = true;
    } else if (j == 0) {
      return false;  // neither H.263 nor H.264
    }
  }
  if (!any) return false;
  // Display ranks by picture order, equal ones in chunk order.
  std::vector<uint32_t> byOrder(chunks.size());
  for (size_t j = 0; j < byOrder.size(); ++j) byOrder[j] = uint32_t(j);
  std::stable_sort(byOrder.begin(), byOrder.end(),
                   [&](uint32_t a, uint32_t b) { return pictures[a].order < pictures[b].order; });
  std::vector<uint32_t> ranks(chunks.size());
  for (size_t r = 0; r < byOrder.size(); ++r) ranks[byOrder[r]] = uint32_t(r);
  const std::vector<uint32_t> slots = ShownSlots(chunks, ranks);
  rows_.resize(chunks.size());
  for (size_t j = 0; j < chunks.size(); ++j) {
    Row& row = rows_[j];
    row.offset = samples[chunks[j]].offset;
    row.size = samples[chunks[j]].size;
    row.type = pictures[j].type;
    row.number = int32_t(ranks[j]);
    row.frame = int32_t(slots[ranks[j]]);
    row.time = SlotTime(slots[ranks[j]]);
  }
  return true;
}

void CAviFrameSource::ListChunks() {
  const auto& samples = avi_.Stream(stream_).samples;
  const size_t count = std::min<size_t>(samples.size(), std::numeric_limits<int32_t>::max());
  rows_.resize(count);
  for (size_t i = 0; i < count; ++i) {
    Row& row = rows_[i];
    row.offset = samples[i].offset;
    row.size = samples[i].size;
    // Nothing here reads the types of other codecs.
    row.type = kFrameB;
    row.number = row.frame = int32_t(i);
    row.time = SlotTime(i);
  }
}

int64_t CAviFrameSource::SlotTime(uint64_t slot) const {
  const avifile::AviStreamInfo& info = avi_.Stream(stream_).info;
  if (info.rate == 0) return 0;
  // slot × scale × 10^7 needs up to 86 bits.
  const unsigned __int128 time = (unsigned __int128)slot * info.scale * kUnitsPerSecond / info.rate;
  return time > (unsigned __int128)std::numeric_limits<int64_t>::max() ? 0 : int64_t(time);
}

bool CAviFrameSource::ReadSample(size_t i) {
  if (int64_t(i) == sampleIndex_) return true;
  // Pictures are described by a BITMAPINFOHEADER, or a longer header that
  // starts with one.
  if (avi_.Stream(stream_).format.size() < kBitmapInfoHeaderSize) return false;
  sampleIndex_ = -1;
  const avifile::AviSample& sample = avi_.Stream(stream_).samples[i];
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
  sampleIndex_ = int64_t(i);
  return true;
}
