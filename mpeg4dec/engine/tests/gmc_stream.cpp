/*
 * Builds a small MPEG-4 elementary stream bit by bit: a layer header, an optional intra VOP at
 * time 0 and an S-VOP at time 1. One BitWriter passes through the section writers in stream order,
 * and each section ends with stuffing so that the next start code falls on a byte boundary. The
 * same plan has to drive every writer, because flags announced in the layer header decide which
 * bits appear later in the VOPs. The plan's values are written as given, without range checks.
 */
#include "mpeg4dec/engine/tests/gmc_stream.h"

#include <cstdlib>

#include "mpeg4dec/engine/standard_tables.h"
#include "mpeg4dec/engine/tests/engine_test_support.h"
#include "tests/support/bit_writer.h"

namespace mpeg4dec_test {

namespace {

using namespace mpeg4dec;
using test_support::BitWriter;

// Increments 0 to 24 fit in five bits; the resolution written in WriteLayer and this width must
// change together.
constexpr int kTimeBits = 5;  // vop_time_increment_resolution 25
constexpr int kQuant = 8;

// Counts significant bits: 0 gives 0, 5 gives 3, 8 gives 4.
int BitLength(uint32_t v) {
  int n = 0;
  while (v >> n) ++n;
  return n;
}

// Writes a zero and then ones up to the byte boundary. A position already aligned still gets a
// whole byte, 0x7F.
void NextStartCode(BitWriter& w) {
  w.Bit(false);
  while (w.BitCount() % 8) w.Bit(true);
}

void WriteLayer(BitWriter& w, const GmcStreamPlan& p) {
  w.Bits(0x120, 32);
  w.Bit(false).Bits(0x11, 8);                // random_accessible_vol, advanced simple
  w.Bit(true).Bits(2, 4).Bits(1, 3);         // layer identifier: verid 2, priority 1
  w.Bits(1, 4).Bit(false).Bits(0, 2);        // square samples, no control parameters, rectangular
  w.Bit(true).Bits(25, 16).Bit(true).Bit(false);  // time increment resolution 25, no fixed rate
  w.Bit(true).Bits(static_cast<uint32_t>(p.width), 13).Bit(true).Bits(static_cast<uint32_t>(p.height), 13).Bit(true);
  w.Bit(p.interlaced).Bit(true);             // obmc_disable
  // The field is two bits wide because the layer identifier above says verid 2; under verid 1 it
  // is a single bit and cannot express GMC.
  w.Bits(2, 2);                              // sprite_enable: GMC
  w.Bits(static_cast<uint32_t>(p.points), 6).Bits(static_cast<uint32_t>(p.accuracy), 2).Bit(false);
  w.Bit(false).Bit(false);                   // 8 bit, H.263 quantisation
  w.Bit(p.quarterSample).Bit(true);          // complexity estimation disabled
  // The first flag disables resync markers, hence the negation. A plan that sets packetAt needs
  // resyncMarkers too.
  w.Bit(!p.resyncMarkers).Bit(p.partitioned);
  if (p.partitioned) w.Bit(false);           // no reversible VLC
  w.Bit(false).Bit(false).Bit(false);        // newpred, reduced resolution, scalability
  NextStartCode(w);
}

// One warping vector component: dmv_length, dmv_code and a marker.
void WriteDmv(BitWriter& w, int32_t v) {
  const int length = BitLength(static_cast<uint32_t>(std::abs(v)));
  WriteCode(w, VlcDmvLengthCodes, length);
  // Positive values are written as they are, negative ones offset so that their top bit is 0: 5
  // becomes 101, and -5 becomes -5 + 8 - 1 = 2, written 010. Zero has no code bits, only the
  // marker.
  if (length > 0) w.Bits(static_cast<uint32_t>(v > 0 ? v : v + (1 << length) - 1), length);
  w.Bit(true);
}

void WriteTrajectory(BitWriter& w, const GmcStreamPlan& p) {
  for (int i = 0; i < p.points; ++i) {
    // Points the plan leaves out are written as zero, so the number of vectors matches the count
    // in the layer header.
    const auto point = static_cast<size_t>(i) < p.trajectory.size() ? p.trajectory[static_cast<size_t>(i)]
                                                                     : std::pair<int32_t, int32_t>{0, 0};
    WriteDmv(w, point.first);
    WriteDmv(w, point.second);
  }
}

void WriteVopHeader(BitWriter& w, const GmcStreamPlan& p, int type, int time) {
  w.Bits(0x1B6, 32).Bits(static_cast<uint32_t>(type), 2).Bit(false).Bit(true);
  w.Bits(static_cast<uint32_t>(time), kTimeBits).Bit(true).Bit(true);  // coded
  if (type == 3) w.Bit(p.rounding != 0);
  w.Bits(0, 3);                                          // intra_dc_vlc_thr: DC with its own VLC
  if (p.interlaced) w.Bit(true).Bit(false);              // top field first, zigzag scan
  if (type == 3) WriteTrajectory(w, p);
  w.Bits(kQuant, 5);
  // An intra VOP has no motion, so it carries no f_code.
  if (type != 0) w.Bits(static_cast<uint32_t>(p.fcode), 3);
}

// A DC differential of -1, 0 or 1.
void WriteDc(BitWriter& w, int block, int32_t diff) {
  WriteCode(w, block < 4 ? VlcDcSizeLumCodes : VlcDcSizeChromCodes, diff == 0 ? 0 : 1);
  if (diff != 0) w.Bit(diff > 0);
}

// Cycles by macroblock: 0 gives -1, 1 gives 0, 2 gives 1, so neighbours differ.
int32_t DcPattern(int mb, int block) { return (mb * 7 + block * 3) % 3 - 1; }

void WriteIntraVop(BitWriter& w, const GmcStreamPlan& p) {
  // Width and height must be multiples of 16: 64x48 gives 4 * 3 = 12 macroblocks.
  const int count = (p.width / 16) * (p.height / 16);
  WriteVopHeader(w, p, 0, 0);
  if (p.partitioned) {
    for (int mb = 0; mb < count; ++mb) {
      WriteCode(w, VlcMcbpcICodes, 0);
      for (int b = 0; b < 6; ++b) WriteDc(w, b, DcPattern(mb, b));
    }
    // The DC marker ends the first partition, which holds mcbpc and DC for the whole picture; the
    // second holds the prediction flags and cbpy.
    w.Bits(0x6B001, 19);
    for (int mb = 0; mb < count; ++mb) {
      w.Bit(false);  // ac_pred_flag
      WriteCode(w, VlcCbpy4Codes, 0);
    }
  } else {
    for (int mb = 0; mb < count; ++mb) {
      WriteCode(w, VlcMcbpcICodes, 0);
      w.Bit(false);
      WriteCode(w, VlcCbpy4Codes, 0);
      if (p.interlaced) w.Bit(false);  // frame DCT
      for (int b = 0; b < 6; ++b) WriteDc(w, b, DcPattern(mb, b));
    }
  }
  NextStartCode(w);
}

void WritePacketHeader(BitWriter& w, const GmcStreamPlan& p, int mb, int count) {
  NextStartCode(w);
  w.Bits(1, 16 + p.fcode);  // resync marker of an S-VOP: 15 + f_code zeros and a one
  // The address width follows from the highest macroblock number: 12 macroblocks give 11, so four
  // bits.
  w.Bits(static_cast<uint32_t>(mb), BitLength(static_cast<uint32_t>(count - 1)));
  w.Bits(kQuant, 5).Bit(p.headerExtension);
  if (!p.headerExtension) return;
  // Time and type must repeat what WriteSVop passes to WriteVopHeader.
  w.Bit(false).Bit(true).Bits(1, kTimeBits).Bit(true).Bits(3, 2);  // time 1, S-VOP
  w.Bits(0, 3);
  WriteTrajectory(w, p);
  w.Bits(static_cast<uint32_t>(p.fcode), 3);
}

GmcStreamPlan::Macroblock KindAt(const GmcStreamPlan& p, int mb) {
  return static_cast<size_t>(mb) < p.macroblocks.size() ? p.macroblocks[static_cast<size_t>(mb)]
                                                        : GmcStreamPlan::NotCoded;
}

// The mode part of one macroblock: not_coded, mcbpc, mcsel, and the zero
// vector difference of a local one.
void WriteMode(BitWriter& w, GmcStreamPlan::Macroblock kind) {
  if (kind == GmcStreamPlan::NotCoded) {
    w.Bit(true);
    return;
  }
  w.Bit(false);
  if (kind == GmcStreamPlan::LocalIntra) {
    WriteCode(w, VlcMcbpcPCodes, 12);  // intra, no chroma coded
    return;
  }
  WriteCode(w, VlcMcbpcPCodes, 0);  // inter, no chroma coded
  w.Bit(kind == GmcStreamPlan::Warped);
}

void WriteSVop(BitWriter& w, const GmcStreamPlan& p) {
  const int count = (p.width / 16) * (p.height / 16);
  WriteVopHeader(w, p, 3, 1);
  // Index 32 is the table's centre, a zero difference, written once for x and once for y. The
  // resulting vector is therefore the predicted one, not necessarily zero.
  auto localVector = [&](GmcStreamPlan::Macroblock kind) {
    if (kind == GmcStreamPlan::Local) {
      WriteCode(w, VlcMvdCodes, 32);
      WriteCode(w, VlcMvdCodes, 32);
    }
  };
  if (p.partitioned) {
    for (int mb = 0; mb < count; ++mb) {
      WriteMode(w, KindAt(p, mb));
      localVector(KindAt(p, mb));
    }
    w.Bits(0x1F001, 17);
    for (int mb = 0; mb < count; ++mb) {
      const auto kind = KindAt(p, mb);
      // The first partition has already said everything about a macroblock that is not coded.
      if (kind == GmcStreamPlan::NotCoded) continue;
      if (kind == GmcStreamPlan::LocalIntra) {
        w.Bit(false);
        WriteCode(w, VlcCbpy4Codes, 0);
        for (int b = 0; b < 6; ++b) WriteDc(w, b, 0);
      } else {
        WriteCode(w, VlcCbpy4Codes, 15);  // inter meaning: nothing coded
      }
    }
  } else {
    for (int mb = 0; mb < count; ++mb) {
      // The packet header must come before any bit of the macroblock it addresses.
      if (p.packetAt > 0 && mb == p.packetAt) WritePacketHeader(w, p, mb, count);
      const auto kind = KindAt(p, mb);
      WriteMode(w, kind);
      if (kind == GmcStreamPlan::NotCoded) continue;
      if (kind == GmcStreamPlan::LocalIntra) {
        w.Bit(false);
        WriteCode(w, VlcCbpy4Codes, 0);
        if (p.interlaced) w.Bit(false);
        for (int b = 0; b < 6; ++b) WriteDc(w, b, 0);
        continue;
      }
      WriteCode(w, VlcCbpy4Codes, 15);
      // Interlaced: no dct_type without coded blocks; field_prediction only
      // for a local macroblock.
      if (p.interlaced && kind == GmcStreamPlan::Local) w.Bit(false);
      // Here the vector follows cbpy, whereas the partitioned layout puts it right after the mode.
      localVector(kind);
    }
  }
  NextStartCode(w);
}

}  // namespace

std::vector<uint8_t> MakeGmcStream(const GmcStreamPlan& plan) {
  BitWriter w;
  WriteLayer(w, plan);
  if (!plan.withoutIntraVop) WriteIntraVop(w, plan);
  WriteSVop(w, plan);
  return w.Take();
}

}  // namespace mpeg4dec_test
