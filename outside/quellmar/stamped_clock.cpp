#include "outside/quellmar/stamped_clock.h"

#include <algorithm>
#include <cstdlib>

#include "spl/h264/h264_hdr_seq_par_set.h"
#include "spl/mpeg4/mpeg4_hdr_vid_obj_layer.h"
#include "spl/mpeg4/mpeg4_packet_duration.h"

namespace quellmar {
namespace {

// No decoder holds back more pictures than this.
constexpr size_t kKeptTimes = 64;
constexpr size_t kMostHeld = 16;
// Damaged streams may never let a picture out: the wait is bounded.
constexpr size_t kMostQueued = 64;

bool HasVopClock(outside::VideoCodec codec, uint32_t resolution) {
  return codec == outside::VideoCodec::Mpeg4 && resolution > 0 && resolution <= 0xFFFF;
}

// Whether the unit's first VOP is a B-VOP.
bool IsBVop(const std::vector<uint8_t>& bytes) {
  for (size_t i = 0; i + 4 < bytes.size(); ++i)
    if (bytes[i] == 0 && bytes[i + 1] == 0 && bytes[i + 2] == 1 && bytes[i + 3] == 0xB6) return (bytes[i + 4] >> 6) == 2;
  return false;
}

}  // namespace

HeaderClock ReadHeaderClock(outside::VideoCodec codec, const std::vector<uint8_t>& headers) {
  HeaderClock out;
  for (size_t i = 0; i + 4 < headers.size(); ++i) {
    if (headers[i] != 0 || headers[i + 1] != 0 || headers[i + 2] != 1) continue;
    const uint8_t* unit = headers.data() + i;
    const uint32_t size = static_cast<uint32_t>(headers.size() - i);
    if (codec == outside::VideoCodec::H264 && (unit[3] & 0x1F) == 7) {
      SPL_H264::H264HdrSeqParSet sps;
      if (sps.ParseNal(unit + 3, size - 3)) {
        out.period = H264PicturePeriod(sps);
        if (sps.vui_parameters_present_flag && sps.vui.bitstream_restriction_flag)
          out.held = std::min<size_t>(sps.vui.num_reorder_frames, kMostHeld);
      }
      break;
    }
    if (codec == outside::VideoCodec::Mpeg4 && unit[3] >= 0x20 && unit[3] <= 0x2F) {
      SPL_MPEG4::MPEG4HdrVidObjLayer vol;
      if (vol.Parse(unit, size)) {
        out.vopTimeResolution = vol.vop_time_increment_resolution;
        out.period = VopPicturePeriod(vol);
        if (SPL_MPEG4::HoldsReferences(vol)) out.held = 1;
        out.packetDuration = SPL_MPEG4::PacketDuration(vol);
      }
      break;
    }
  }
  return out;
}

StampedClock::StampedClock(outside::VideoCodec codec, PicturePeriod period, uint32_t vopTimeResolution, size_t held,
                           REFERENCE_TIME packetDuration)
    : places_(codec, 1, vopTimeResolution),
      placesAreTimes_(HasVopClock(codec, vopTimeResolution)),
      period_(period),
      periodKnown_(period.Known()),
      releases_(codec == outside::VideoCodec::H264 || codec == outside::VideoCodec::Mpeg4),
      held_(std::min(held, kMostHeld)),
      fills_(codec == outside::VideoCodec::Mpeg4),
      packetDuration_(packetDuration) {}

void StampedClock::Reset() {
  places_.Reset();
  times_.clear();
  lastStamp_.reset();
  queue_.clear();
  inDecoder_.clear();
  recent_.clear();
  referenceStamp_.reset();
  runningDecode_.reset();
}

void StampedClock::Learn(int64_t place, REFERENCE_TIME stamped) {
  // The closest two stamps come per picture slot (drops only widen them).
  if (!placesAreTimes_ && !periodKnown_ && lastStamp_ && lastStamp_->first != place) {
    const uint64_t slots = static_cast<uint64_t>(std::llabs(place - lastStamp_->first));
    const uint64_t span = static_cast<uint64_t>(std::llabs(stamped - lastStamp_->second));
    const PicturePeriod candidate(static_cast<int64_t>(span), static_cast<int64_t>(slots));
    if (candidate.Known() && (!period_.Known() || candidate < period_)) period_ = candidate;
  }
  lastStamp_ = {place, stamped};
}

std::optional<REFERENCE_TIME> StampedClock::Counted(int64_t place) const {
  const auto after = times_.lower_bound(place);
  if (after == times_.begin() || (!placesAreTimes_ && !period_.Known())) return std::nullopt;
  const PlacedTime& before = std::prev(after)->second;
  // In unsigned arithmetic: damaged headers may put the place anywhere.
  const auto distance =
      static_cast<int64_t>(static_cast<uint64_t>(place) - static_cast<uint64_t>(before.anchorPlace));
  const REFERENCE_TIME moved = placesAreTimes_ ? distance : period_.Times(distance);
  return static_cast<REFERENCE_TIME>(static_cast<uint64_t>(before.anchorTime) + static_cast<uint64_t>(moved));
}

bool StampedClock::NotBefore(int64_t place, REFERENCE_TIME time) const {
  const auto after = times_.lower_bound(place);
  return after == times_.begin() || std::prev(after)->second.time < time;
}

void StampedClock::Remember(int64_t place, REFERENCE_TIME time, bool counted) {
  PlacedTime placed{time, place, time};
  if (counted) {
    const auto after = times_.lower_bound(place);
    if (after != times_.begin()) {
      placed.anchorPlace = std::prev(after)->second.anchorPlace;
      placed.anchorTime = std::prev(after)->second.anchorTime;
    }
  }
  times_[place] = placed;
  while (times_.size() > kKeptTimes) times_.erase(times_.begin());
}

std::optional<REFERENCE_TIME> StampedClock::Next(const PictureUnit& unit, std::optional<REFERENCE_TIME> stamped) {
  int64_t place = 0;
  return Place(unit, stamped, &place);
}

std::optional<REFERENCE_TIME> StampedClock::Place(const PictureUnit& unit, std::optional<REFERENCE_TIME> stamped,
                                                  int64_t* placeOut) {
  // Every picture moves the stream's clock on, stamped or not.
  const int64_t place = places_.Next(unit);
  *placeOut = place;
  std::optional<REFERENCE_TIME> time = stamped;
  if (stamped) {
    Learn(place, *stamped);
  } else {
    time = Counted(place);
    if (!time) return std::nullopt;
  }
  Remember(place, *time, !stamped);
  return time;
}

void StampedClock::Push(PictureUnit&& unit, std::optional<REFERENCE_TIME> stamped,
                        std::optional<REFERENCE_TIME> decoded) {
  if (fills_) decoded = FilledDecodingTime(unit, stamped, decoded);
  int64_t place = 0;
  const std::optional<REFERENCE_TIME> time = Place(unit, stamped, &place);
  queue_.push_back(Held{Timed{std::move(unit), time}, place, stamped.has_value() || !releases_});
  if (releases_) Decode(place, decoded);
  while (queue_.size() > kMostQueued && !queue_.front().settled) queue_.front().settled = true;
}

std::optional<REFERENCE_TIME> StampedClock::FilledDecodingTime(const PictureUnit& unit,
                                                               std::optional<REFERENCE_TIME> stamped,
                                                               std::optional<REFERENCE_TIME> decoded) {
  // A reference VOP of a stream that reorders is decoded before it is
  // shown: a decoding stamp equal to its presentation stamp is none.
  const bool reference = !IsBVop(unit.bytes);
  bool delayed = held_ > 0 && reference;
  if (delayed && decoded == stamped) decoded.reset();
  if (stamped && decoded && *stamped > *decoded) delayed = true;
  if (delayed) {
    if (!decoded) decoded = referenceStamp_;
    if (!decoded) decoded = runningDecode_;
    if (decoded) runningDecode_ = *decoded + packetDuration_;
    referenceStamp_ = stamped;
    return decoded;
  }
  // Shown as decoded: a packet with neither stamp nor duration is left
  // without a time.
  if (!stamped && !decoded && packetDuration_ == 0) return std::nullopt;
  std::optional<REFERENCE_TIME> shown = stamped ? stamped : decoded ? decoded : runningDecode_;
  if (shown) runningDecode_ = *shown + packetDuration_;
  return shown;
}

void StampedClock::Decode(int64_t place, std::optional<REFERENCE_TIME> decoded) {
  // The decoder holds at least as many pictures as were read before one
  // and shown after it.
  const auto later = std::count_if(recent_.begin(), recent_.end(), [&](int64_t p) { return p > place; });
  held_ = std::min(std::max(held_, static_cast<size_t>(later)), kMostHeld);
  recent_.push_back(place);
  if (recent_.size() > kMostHeld) recent_.pop_front();
  inDecoder_.push_back(place);
  if (inDecoder_.size() <= held_) return;
  const auto out = std::min_element(inDecoder_.begin(), inDecoder_.end());
  Release(*out, decoded);
  inDecoder_.erase(out);
}

void StampedClock::Release(int64_t place, std::optional<REFERENCE_TIME> decoded) {
  for (auto it = queue_.rbegin(); it != queue_.rend(); ++it) {
    if (it->place != place || it->settled) continue;
    it->settled = true;
    // Without a decoding stamp FFmpeg gives the picture no time; it is
    // counted on from the picture shown before it, which by now is read,
    // as the index counts it.
    std::optional<REFERENCE_TIME> time = decoded ? decoded : Counted(place);
    // FFmpeg's filled-in MPEG-4 Part 2 stamp may be that of a picture
    // shown before this one: two pictures are not shown at one time, so
    // the picture is counted on from it instead.
    if (fills_ && decoded && !NotBefore(place, *decoded)) time = Counted(place);
    if (time) {
      it->picture.time = time;
      Remember(place, *time, !decoded);
    }
    return;
  }
}

std::optional<StampedClock::Timed> StampedClock::Pop() {
  if (queue_.empty() || !queue_.front().settled) return std::nullopt;
  Timed front = std::move(queue_.front().picture);
  queue_.pop_front();
  return front;
}

void StampedClock::Finish() {
  // The decoder drains what it holds in display order, without packets:
  // each picture counts on from the one shown before it, as a seek's pass
  // counts it, whatever was known when it was read.
  std::sort(inDecoder_.begin(), inDecoder_.end());
  for (const int64_t place : inDecoder_) Release(place, std::nullopt);
  inDecoder_.clear();
  for (Held& held : queue_) held.settled = true;
}

}  // namespace quellmar
