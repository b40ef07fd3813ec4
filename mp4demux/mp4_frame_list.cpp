#include "mp4demux/mp4_frame_list.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "mp4demux/boxes/mp4_four_cc.h"
#include "mp4demux/mp4_frame_kind.h"
#include "mp4demux/mp4_samples_table.h"

namespace mp4demux {
namespace {

// The first record whatever its skip flag, then the records the delivery
// steps to; pictures outside the edit (before its start, at or after its
// end) are decoded and never shown, and so are B-VOPs left out for their
// field distances.
bool IsListed(const MP4SampleRecord& r, bool firstRecord, int32_t trackID) {
  if (!firstRecord && r.skip) return false;
  return r.handler == FourCC("vide") && r.trackID == trackID && !r.preroll && !r.pastEnd && !r.unshown && !r.fieldLeftOut;
}

bool IsCutIFrame(const MP4SampleRecord& r, int32_t trackID) {
  return r.handler == FourCC("vide") && r.trackID == trackID && r.preroll && r.frameKind == FrameKind_I;
}

// vop_coding_type of an S-VOP, whose kind is not determined.
constexpr uint8_t kSpriteVop = 3;

// The type of the picture shown at the sample's place.
int32_t FrameTypeOf(const MP4SampleRecord& r) {
  const int32_t kind = r.shownKind ? r.shownKind : r.frameKind;
  if (kind == FrameKind_I) return FrameType_I;
  // S-VOPs (global motion compensation) are predicted from the picture
  // before them, as P pictures are.
  if (kind == FrameKind_P || (kind == FrameKind_Unknown && r.pictureType == kSpriteVop))
    return FrameType_P;
  return FrameType_B;  // B, or a kind that could not be told
}

}  // namespace

int64_t CountListedFrames(const CMP4SamplesTable& samples, int32_t trackID) {
  int64_t count = 0;
  const auto& records = samples.GetSamples();
  for (auto it = records.begin(); it != records.end(); ++it)
    count += IsListed(*it->second, it == records.begin(), trackID);
  return count;
}

HRESULT CMP4FrameList::BuildFrameList(uint64_t* count) {
  if (!count) return E_POINTER;
  frames_.clear();
  int32_t iFrames = 0;
  std::vector<int32_t> shownPlaces;
  const auto& samples = samples_.GetSamples();
  std::optional<int32_t> track = track_;
  for (auto it = samples.begin(); !track && it != samples.end(); ++it)
    if (it->second->handler == FourCC("vide")) track = it->second->trackID;
  for (auto it = samples.begin(); it != samples.end(); ++it) {
    const MP4SampleRecord& r = *it->second;
    if (!track) break;
    // An I-frame the edits leave out is still where the first pictures
    // shown are decoded from.
    if (IsCutIFrame(r, *track)) ++iFrames;
    if (!IsListed(r, it == samples.begin(), *track)) continue;
    MP4FrameInfo f{};
    f.sampleNumber = r.number;
    f.iFramesBefore = iFrames;
    f.presentationTime = r.presentation;
    f.frameType = FrameTypeOf(r);
    f.size = static_cast<int32_t>(r.size);
    f.offset = static_cast<int64_t>(r.offset);
    frames_.push_back(f);
    shownPlaces.push_back(r.shownPlace);
    if (r.frameKind == FrameKind_I) ++iFrames;
  }
  // Display number: the place among the pictures shown (pictures of one
  // time each a picture of their own, in the order a decoder shows them).
  std::vector<size_t> order(frames_.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&shownPlaces](size_t a, size_t b) { return shownPlaces[a] < shownPlaces[b]; });
  for (size_t rank = 0; rank < order.size(); ++rank)
    frames_[order[rank]].displayNumber = static_cast<int32_t>(rank + 1);
  *count = frames_.size();
  return S_OK;
}

HRESULT CMP4FrameList::GetFrameInfo(int64_t index, MP4FrameInfo* info) {
  if (!info || index < 0 || static_cast<uint64_t>(index) >= frames_.size()) return E_FAIL;
  *info = frames_[static_cast<size_t>(index)];
  return S_OK;
}

}  // namespace mp4demux
