// Slice-structured H.263 pictures: slices of macroblocks in scan order, each
// after the first opened by a slice header that says where it starts and
// with which quantiser; sent in any order when the picture allows it.
#include "mpeg4dec/engine/marker_search.h"
#include "mpeg4dec/engine/vop/vop_decoder.h"

namespace mpeg4dec {

namespace {

// The width of MBA for a picture of `macroblocks` macroblocks.
int MbaBits(int macroblocks) {
  static constexpr int kMost[] = {48, 99, 396, 1584, 6336};
  static constexpr int kBits[] = {6, 7, 9, 11, 13};
  for (int i = 0; i < 5; ++i)
    if (macroblocks <= kMost[i]) return kBits[i];
  return 14;
}

// Macroblocks from which a slice header carries SEPB2 after MBA. FFmpeg's
// encoder and libavcodec put it there from 1584 macroblocks (4CIF) on, one
// size earlier than the MBA width alone would need it.
constexpr int kSepb2From = 1584;

}  // namespace

bool VopDecoder::ReadSliceHeader(int& firstMb) {
  CoreBitReader& r = *reader_;
  int stuffing = 0;
  SliceStartCodeNext(r, stuffing);
  r.SkipBits(stuffing + 17);
  const int total = mbWidth_ * mbHeight_;
  bool markers = r.ReadBit() == 1;           // SEPB1
  if (h_->shortHeader.cpm) r.SkipBits(4);   // SSBI
  firstMb = static_cast<int>(r.ReadBits(MbaBits(total)));
  if (total >= kSepb2From) markers = markers && r.ReadBit() == 1;
  const int32_t quant = static_cast<int32_t>(r.ReadBits(5));  // SQUANT
  markers = markers && r.ReadBit() == 1;     // SEPB3
  r.SkipBits(2);                             // GFID
  if (!markers || quant == 0 || r.Overrun()) {
    Fail();
    return false;
  }
  quant_ = quant;
  return true;
}

void VopDecoder::DecodeSlicedPicture() {
  const int total = mbWidth_ * mbHeight_;
  const bool anyOrder = h_->shortHeader.arbitrarySliceOrder != 0;
  auto decoded = [&](int mb) { return modes_[static_cast<size_t>(mb)].picture == pictureSerial_; };
  // The first slice's header follows the picture header: the picture gives
  // its quantiser, so only where it starts, between two marker bits.
  CoreBitReader& r = *reader_;
  const bool sepb1 = r.ReadBit() == 1;
  int mb = static_cast<int>(r.ReadBits(MbaBits(total)));
  if (!sepb1 || r.ReadBit() != 1 || mb >= total || (!anyOrder && mb != 0)) {
    Fail();
    return;
  }
  packetFirstMb_ = mb;
  int count = 0;
  for (;;) {
    DecodeMacroblock(mb % mbWidth_, mb / mbWidth_);
    if (vopError_) return;
    ++mb;
    ++count;
    int stuffing = 0;
    if (SliceStartCodeNext(*reader_, stuffing)) {
      int first = 0;
      if (!ReadSliceHeader(first)) return;
      // Slices follow each other without a gap unless any order is allowed;
      // none covers a macroblock twice.
      if (first >= total || decoded(first) || (!anyOrder && first != mb)) {
        Fail();
        return;
      }
      ++packetNumber_;
      packetFirstMb_ = mb = first;
      continue;
    }
    if (mb == total || decoded(mb)) break;
  }
  // Every macroblock belongs to one slice.
  if (count != total) Fail();
}

}  // namespace mpeg4dec
