#include "mp4demux/mp4_data_dispatcher.h"

#include <array>

#include "mp4demux/boxes/mp4_four_cc.h"
#include "mp4demux/mp4_adts_header.h"
#include "mp4demux/mp4_debug_log.h"
#include "mp4demux/mp4_demuxer_params.h"
#include "mp4demux/mp4_frame_kind.h"
#include "mp4demux/mp4_parser.h"
#include "mp4demux/mp4_reference_time.h"
#include "mp4demux/mp4_start_codes.h"
#include "mp4demux/mp4_visual_headers.h"

namespace mp4demux {
namespace {

constexpr double kUnitsPerSecond = 10'000'000.0;
constexpr double kOneMillisecond = 10'000.0;

// Times past what 100 ns units can hold are pinned to the end of the range.
REFERENCE_TIME ToReferenceTime(double units) {
  if (!(units > -9.2e18)) return INT64_MIN;
  if (!(units < 9.2e18)) return INT64_MAX;
  return static_cast<REFERENCE_TIME>(units);
}

const char* SendLabel(int32_t kind) {
  switch (kind) {
    case FrameKind_I: return "SEND I-FRAME with start time ";
    case FrameKind_P: return "SEND P-FRAME with start time ";
    case FrameKind_B: return "SEND B-FRAME with start time ";
    default: return nullptr;
  }
}

}  // namespace

MP4StreamCursor* CDataDispatcher::StreamOf(int32_t trackID) const {
  for (MP4StreamCursor* s : streams_)
    if (s && s->trackID == trackID) return s;
  return nullptr;
}

HRESULT CDataDispatcher::Dispatch(uint64_t position, uint8_t* data, uint32_t size, uint32_t* used) {
  *used = 0;
  CMP4SamplesTable& table = parser_.GetSamplesTable();
  const MP4SampleRecord* r = table.GetCurrentRecord();
  if (!r) {
    *used = size;
    return S_OK;
  }
  const uint64_t end = position + size;
  HRESULT result = S_OK;
  while (r) {
    MP4StreamCursor* s = StreamOf(r->trackID);
    // A sample before the bytes at hand (reading began past it) can no
    // longer be delivered.
    if (r->offset < position) {
      r = table.GetNextRecord();
      result = S_OK;
      continue;
    }
    if (r->offset > end || r->size > end - r->offset) return S_OK;  // waits for more data
    if (s && s->stopSample != 0 && r->number == s->stopSample) {
      endReached_ = true;
      return S_OK;
    }
    const auto gap = static_cast<uint32_t>(r->offset - position);
    position += gap;
    data += gap;
    *used += gap;
    if (!s || position < s->startOffset || !s->output || !s->output->IsConnected()) {
      result = S_OK;
    } else {
      result = DeliverSample(*r, *s, data);
    }
    position += r->size;
    data += r->size;
    *used += r->size;
    r = table.GetNextRecord();
  }
  return result;
}

void CDataDispatcher::SendHeaders(const MP4SampleRecord& r, MP4StreamCursor& s, const uint8_t* data,
                                  REFERENCE_TIME start, REFERENCE_TIME stop) {
  if (r.handler == FourCC("vide")) {
    // A sample with a layer of its own starts a stream of another picture
    // size: the description's layer in front of it would undo the change.
    const bool ownLayer = s.tag == FourCC("mp4 ") && CarriesVideoObjectLayer(data, r.size);
    if ((s.tag == FourCC("mp4 ") || s.tag == FourCC("h264")) && !ownLayer &&
        parser_.IsSyncSample(r.trackID, static_cast<uint64_t>(r.number))) {
      const uint8_t* config = nullptr;
      const uint32_t configSize = parser_.GetDecoderConfig(r.trackID, &config);
      if (configSize) s.output->Deliver(config, configSize, start, stop, s.rate, MP4Delivery::Header, false);
    }
  } else if (r.handler == FourCC("soun")) {
    if (s.tag == FourCC("aac ") && params_ && params_->adts) {
      const uint8_t* config = nullptr;
      const uint32_t configSize = parser_.GetDecoderConfig(r.trackID, &config);
      const std::array<uint8_t, 7> adts = BuildAdtsHeader(config, configSize, r.size);
      s.output->Deliver(adts.data(), static_cast<uint32_t>(adts.size()), start, stop, s.rate, MP4Delivery::Header,
                        false);
    }
  }
}

HRESULT CDataDispatcher::DeliverSample(const MP4SampleRecord& r, MP4StreamCursor& s, uint8_t* data) {
  // Each sample is stamped from its own times, so a sample passed over or
  // failed shifts nothing after it. A seek's preroll entries stamp the
  // samples they name.
  while (!s.preroll.empty() && s.preroll.front().offset < r.offset) s.preroll.pop_front();
  const double rate = s.rate > 0 ? s.rate : 1.0;
  double start;
  if (!s.preroll.empty() && s.preroll.front().offset == r.offset) {
    start = static_cast<double>(s.preroll.front().time);
    s.preroll.pop_front();
  } else {
    start = static_cast<double>(SubtractUnits(r.presentation, SecondsToNearestUnits(s.timeOrigin)));
  }
  // A picture past the edit's end is only a reference for pictures shown
  // before it: stamped wholly before the start, decoders drop it, in full
  // play as after any seek.
  if (r.pastEnd) start = -(r.duration * kUnitsPerSecond) - kOneMillisecond;
  const double stop = static_cast<double>(ToReferenceTime(start + r.duration * kUnitsPerSecond));
  const REFERENCE_TIME startTime = ToReferenceTime(start / rate);
  const REFERENCE_TIME stopTime = ToReferenceTime(stop / rate);

  SendHeaders(r, s, data, startTime, stopTime);

  const uint8_t* bytes = data;
  uint32_t size = r.size;
  MP4Delivery how = MP4Delivery::InPlace;
  if (r.handler == FourCC("vide") && s.tag == FourCC("h264")) {
    if (s.nalLengthSize >= 3) {
      if (!RewriteStartCodesInPlace(data, r.size, s.nalLengthSize)) return E_FAIL;
    } else {
      if (!CopyWithStartCodes(data, r.size, s.nalLengthSize, &copy_)) return E_FAIL;
      bytes = copy_.data();
      size = static_cast<uint32_t>(copy_.size());
      how = MP4Delivery::Copy;
    }
  }
  if (r.handler == FourCC("vide")) {
    if (const char* label = SendLabel(r.frameKind)) {
      MP4DebugLog::Int(label, static_cast<int32_t>(static_cast<uint32_t>(startTime)));
      MP4DebugLog::Flush();
    }
  }
  const HRESULT hr = s.output->Deliver(bytes, size, startTime, stopTime, s.rate, how, r.pastEnd != 0);
  s.sampleCounter = r.number + 1;
  return hr;
}

}  // namespace mp4demux
