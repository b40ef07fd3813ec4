// Reversible VLC texture of data-partitioned VOPs, decoded forward only, and
// the choice between it and the ordinary coefficient VLCs.
#include <algorithm>

#include "mpeg4dec/engine/vop/vop_decoder.h"

namespace mpeg4dec {

bool VopDecoder::DecodeBlockCoefficients(int start, const uint8_t* scan, bool intraTable, uint32_t& positions) {
  if (reversibleVlc_) return DecodeRvlcCoefficients(start, scan, intraTable, positions);
  return DecodeCoefficients(start, scan, intraTable, positions);
}

// Events from position `start` on into levels_ (raster order through
// `scan`); `positions` gets the OR of the raster positions written. false on
// a code that does not decode, a broken escape or a run past coefficient 63,
// which would write outside the block.
bool VopDecoder::DecodeRvlcCoefficients(int start, const uint8_t* scan, bool intraTable, uint32_t& positions) {
  CoreBitReader& r = *reader_;
  const VlcTable& table = intraTable ? tables_->rvlcIntra : tables_->rvlcInter;
  const CoefficientEvent* events = intraTable ? RvlcIntraEvents : RvlcInterEvents;
  int position = start;
  for (;;) {
    int32_t error = 0;
    const int value = DecodeVlc(r, table, error);
    if (error) return false;
    int run, level, last;
    if (value == kRvlcEscape) {
      // The escape's fifth bit, then the event in full between markers, then
      // the closing escape whose fifth bit is the sign read below.
      r.SkipBits(1);
      last = static_cast<int>(r.ReadBit());
      run = static_cast<int>(r.ReadBits(6));
      if (r.ReadBit() != 1) return false;
      level = static_cast<int>(r.ReadBits(11));
      if (r.ReadBit() != 1) return false;
      if (DecodeVlc(r, tables_->rvlcIntra, error) != kRvlcEscape || error) return false;
    } else {
      const CoefficientEvent& e = events[value];
      last = e.last;
      run = e.run;
      level = e.level;
    }
    if (r.ReadBit()) level = -level;
    position += run;
    if (position > 63 || r.Overrun()) return false;
    levels_[scan[position]] = static_cast<int16_t>(std::clamp(level, -2048, 2047));
    positions |= scan[position];
    ++position;
    if (last) return true;
  }
}

}  // namespace mpeg4dec
