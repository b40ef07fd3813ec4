// Picture timing of H.264 from the NAL HRD of the sequence parameter set,
// the buffering-period and picture-timing SEI messages: nominal removal
// from cpb_removal_delay, earliest and final arrival as in the standard's
// hypothetical reference decoder.

#include <algorithm>
#include <cmath>
#include <limits>

#include "bufferanalysis/model/header_items.h"
#include "bufferanalysis/model/picture_timing.h"
#include "bufferanalysis/model/timing_items.h"

namespace vessrin {

namespace {

constexpr int64_t kInt32Max = std::numeric_limits<int32_t>::max();
// An access unit delimiter with its 4-byte start code.
constexpr int64_t kAudBytes = 6;

// Values of the last accepted SPS. ReadSps writes them only after its checks pass, so a rejected
// SPS leaves the earlier ones in force.
struct HrdState {
  int64_t bitRate = 0;
  int64_t cpbBytes = 0;
  double frameRate = 0;
  int32_t lowDelay = 0;
  int32_t cbr = 0;
  double tick = 0;
};

// Takes the timing and HRD values of an SPS. false when it lacks them or
// they are unusable (zero rates or ticks, values beyond 32 bits).
bool ReadSps(const SPL_H264::H264HdrSeqParSet& sps, HrdState* state) {
  const auto& vui = sps.vui;
  if (!sps.vui_parameters_present_flag || !vui.timing_info_present_flag) return false;
  if (vui.num_units_in_tick == 0 || vui.time_scale == 0) return false;
  if (!vui.nal_hrd_parameters_present_flag) return false;
  const auto& hrd = vui.nal_hrd;
  // Shifts of up to 21 and 19 bits on 32-bit values stay within 64 bits.
  const int64_t bitRate = (int64_t{hrd.bit_rate_value_minus1[0]} + 1) << (6 + (hrd.bit_rate_scale & 15));
  // The coded size is in bits and the final shift makes it bytes: a value of 999 with scale 2
  // gives 1000 << 6 = 64000 bits, or 8000 bytes.
  const int64_t cpbBytes = ((int64_t{hrd.cpb_size_value_minus1[0]} + 1) << (4 + (hrd.cpb_size_scale & 15))) >> 3;
  if (bitRate > kInt32Max || cpbBytes > kInt32Max) return false;
  // Two ticks make one frame: 1 unit at a time scale of 50 gives 25 frames per second and a tick
  // of 0.02 s.
  state->frameRate = static_cast<double>(vui.time_scale) / (2.0 * vui.num_units_in_tick);
  state->bitRate = bitRate;
  state->lowDelay = vui.low_delay_hrd_flag;
  state->cbr = hrd.cbr_flag[0];
  state->tick = static_cast<double>(vui.num_units_in_tick) / vui.time_scale;
  state->cpbBytes = cpbBytes;
  return true;
}

int32_t FirstSps(const Items& items) {
  for (int32_t k = 0; k < ItemCount(items); ++k)
    if (CodeAt(items, k) == kItemH264Sps) return k;
  return -1;
}

}  // namespace

// Walks the items one access unit at a time from the first SPS, each covering [i, e), and appends
// a row for each unit that holds a slice. The delays of the last buffering period, its removal
// time and the previous final arrival carry over from unit to unit.
HRESULT TimeH264(const Items& items, PictureTimingTable* table, BufferParams* params, const Notifier& notify,
                 H264ArrivalRule rule) {
  table->Clear();
  int32_t i = FirstSps(items);
  if (i < 0) return E_FAIL;

  auto fail = [&] {
    table->Clear();
    if (notify) notify(kHrdMissingText, kErrorCaption);
    return E_FAIL;
  };

  HrdState hrd;
  uint32_t initialDelay = 0;   // D0
  uint32_t initialOffset = 0;  // O0
  int32_t type = 0;
  double periodRemoval = 0;    // Tb
  double previousFinal = 0;    // Fp
  bool first = true;           // no access unit examined yet
  bool haveHrd = false;

  for (;;) {
    const int32_t e = H264AccessUnitEnd(items, i);
    // Without an end there is no size to time. That is an error before the first row; later it
    // just ends the walk and keeps the rows so far.
    if (e < 0) {
      if (first) return fail();
      break;
    }
    // A unit that does not advance would be walked again forever.
    if (i >= e) break;

    int64_t size = 0;
    uint32_t removalDelay = 0;  // v
    int32_t filler = 0;
    bool bufferingPeriod = false;
    bool slice = false;
    for (int32_t k = i; k < e; ++k) {
      const HeaderItem* item = ItemAt(items, k);
      switch (item->code) {
        case kItemH264Filler:
          // Kept separately for the table, yet still counted in size below.
          filler = LowBits(SizeAt(items, k));
          break;
        case kItemH264Sps:
          // An unusable SPS is fatal only before the first row; after that the previous values
          // stay in use.
          if (ReadSps(ItemAs<H264SpsItem>(item)->header, &hrd))
            haveHrd = true;
          else if (first)
            return fail();
          break;
        case kItemH264Sei: {
          const auto& sei = ItemAs<H264SeiItem>(item)->header;
          if (sei.bufferingPeriod && sei.nalSchedules > 0) {
            bufferingPeriod = true;
            initialDelay = sei.initial_cpb_removal_delay;
            initialOffset = sei.initial_cpb_removal_delay_offset;
          }
          if (sei.pictureTiming) removalDelay = std::max(removalDelay, sei.cpb_removal_delay);
          break;
        }
        case kItemH264Slice: {
          const uint32_t sliceType = ItemAs<H264SliceItem>(item)->slice_type;
          if (sliceType == 0 || sliceType == 5) type = 2;
          if (sliceType == 1 || sliceType == 6) type = 3;
          if (sliceType == 2 || sliceType == 7) type = 1;
          slice = true;
          break;
        }
        default:
          break;
      }
      size += SizeAt(items, k);
    }
    if (!haveHrd) return fail();

    double nominal;  // Tn
    double arrival;  // ta
    if (first) {
      // Delays count a 90 kHz clock, and the first arrival defines time 0: a delay of 45000
      // removes the first picture at 0.5 s.
      nominal = initialDelay / 90000.0;
      arrival = 0;
    } else {
      // With a period removal at 0.5 s, a tick of 0.02 s and a delay of 2, the nominal removal is
      // 0.54 s.
      nominal = periodRemoval + hrd.tick * removalDelay;
      if (hrd.cbr) {
        arrival = previousFinal;
      } else {
        const bool withOffset = rule == H264ArrivalRule::kStandard ? !bufferingPeriod : bufferingPeriod;
        const double delay = static_cast<double>(initialDelay) + (withOffset ? static_cast<double>(initialOffset) : 0.0);
        // Data cannot arrive before the previous unit has finished: a nominal 0.54 s less a 0.5 s
        // delay allows 0.04 s, but a previous final arrival of 0.06 s wins.
        arrival = std::max(previousFinal, nominal - delay / 90000.0);
      }
    }
    previousFinal = arrival + static_cast<double>(size) * 8 / static_cast<double>(hrd.bitRate);
    double removal = nominal;
    // In low-delay mode a late picture waits whole ticks until it has arrived: nominal 0.54 s,
    // final arrival 0.55 s and a tick of 0.02 s give 0.56 s.
    if (hrd.lowDelay && nominal < previousFinal)
      removal = nominal + hrd.tick * std::ceil((previousFinal - nominal) / hrd.tick);
    if (first && CodeAt(items, e) == kItemH264Aud) size += kAudBytes;
    // Must follow the nominal time above, because the removal delay of a unit that opens a period
    // still counts from the previous period.
    if (bufferingPeriod) periodRemoval = nominal;
    if (slice) {
      table->AppendH264(arrival, removal, LowBits(size), type, filler);
      first = false;
    }
    i = e;
  }
  // These come from the last accepted SPS and fit int32 because ReadSps rejects larger values.
  params->bufferBytes = static_cast<int32_t>(hrd.cpbBytes);
  params->frameRate = hrd.frameRate;
  params->bitRate = static_cast<int32_t>(hrd.bitRate);
  return S_OK;
}

// One SPS with the flag set on its first schedule is enough, wherever it stands among the items.
bool IsH264ConstantRate(const Items& items) {
  for (const auto& item : items)
    if (const auto* sps = ItemAs<H264SpsItem>(item.get()))
      if (sps->header.vui_parameters_present_flag && sps->header.vui.nal_hrd_parameters_present_flag &&
          sps->header.vui.nal_hrd.cbr_flag[0] == 1)
        return true;
  return false;
}

}  // namespace vessrin
