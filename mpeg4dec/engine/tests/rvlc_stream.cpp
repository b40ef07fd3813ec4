// Random but valid syntax: every macroblock mode, coded block pattern,
// quantiser change, vector difference and coefficient event is drawn from a
// seeded generator and written with the standard's code words, so both
// decoders have to agree on every path of the partitioned loops.
#include "mpeg4dec/engine/tests/rvlc_stream.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <random>

#include "mpeg4dec/engine/header_parser.h"
#include "mpeg4dec/engine/standard_tables.h"
#include "mpeg4dec/engine/tests/engine_test_support.h"
#include "mpeg4dec/engine/tests/texture_block_writer.h"
#include "spl/tests/mpeg4_builder.h"
#include "tests/support/bit_writer.h"

namespace mpeg4dec_test {
namespace {

using namespace mpeg4dec;
using test_support::BitWriter;

constexpr int kTimeIncrementBits = 5;  // resolution 25
constexpr int kMaxQuant = 16;
constexpr int kDquantIndex[5] = {1, 0, -1, 2, 3};  // index of dquant -2, -1, (none), 1, 2

// The choices for one macroblock, kept because a partitioned packet spreads them over three
// passes.
struct Mb {
  bool skipped = false;
  int type = 3;  // 0 inter, 1 inter+q, 2 four vectors, 3 intra, 4 intra+q
  int cbpc = 0, cbpy = 0, dquant = 0;
  bool acPred = false;
  bool Intra() const { return type >= 3; }
  // The highest bit belongs to the first block: cbpy 10 (1010) codes blocks 0 and 2, cbpc 1 codes
  // block 5 alone.
  bool Coded(int block) const { return block < 4 ? (cbpy >> (3 - block)) & 1 : (cbpc >> (5 - block)) & 1; }
};

// Draws and writes in a single run, so a Writer makes one stream. Each draw advances the shared
// generator: adding, removing or reordering one changes everything after it, and the default plan
// would no longer reproduce the committed m4d_rvlc.m4v.
class Writer {
 public:
  explicit Writer(const RvlcStreamPlan& plan) : plan_(plan), rng_(plan.seed) {}

  std::vector<uint8_t> Stream() {
    w_.Bytes(spl_test::Mpeg4VosBytes(0xF3));
    w_.Bytes(spl_test::Mpeg4VoBytes());
    w_.Bytes(spl_test::Mpeg4VideoObjectBytes(0));
    spl_test::Mpeg4VolFields vol;
    vol.width = static_cast<uint32_t>(16 * plan_.mbWidth);
    vol.height = static_cast<uint32_t>(16 * plan_.mbHeight);
    vol.resyncDisable = 0;
    vol.dataPartitioned = 1;
    vol.reversibleVlc = 1;
    w_.Bytes(spl_test::Mpeg4VolBytes(vol));
    for (int p = 0; p < plan_.pictures; ++p) Vop(p);
    return w_.Take();
  }

 private:
  int Draw(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
  bool Chance(int percent) { return Draw(0, 99) < percent; }

  // MPEG-4 stuffing: a 0, then 1s to the byte boundary.
  void Stuffing() { w_.Bit(false).AlignOnes(); }

  void Vop(int index) {
    type_ = index == 0 ? 0 : 1;
    w_.StartCode(0xB6);
    w_.Bits(static_cast<uint64_t>(type_), 2).Bit(false).Bit(true);
    w_.Bits(static_cast<uint64_t>(index), kTimeIncrementBits).Bit(true).Bit(true);  // vop_coded
    if (type_ == 1) w_.Bit(index & 1);                                               // rounding
    w_.Bits(0, 3);                                                                    // intra_dc_vlc_thr
    // Packet headers and dquant move the running quantiser, so each VOP starts again from the
    // plan's value.
    quant_ = plan_.quant;
    w_.Bits(static_cast<uint64_t>(quant_), 5);
    if (type_ == 1) w_.Bits(1, 3);  // vop_fcode_forward
    const int total = plan_.mbWidth * plan_.mbHeight;
    int packet = 0;
    // The default 99 macroblocks in packets of 17 start at 0, 17, 34, 51, 68 and 85, the last
    // packet holding 14. The first has no packet header, as the VOP header serves it.
    for (int first = 0; first < total; first += plan_.packetMacroblocks, ++packet) {
      if (first > 0) PacketHeader(index, first, packet);
      Packet(first, std::min(total, first + plan_.packetMacroblocks), plan_.runPast63 && index == 0 && packet == 0);
    }
    Stuffing();
  }

  void PacketHeader(int vopIndex, int first, int packet) {
    Stuffing();
    const int length = ResyncMarkerLength(type_, 1, 1, false);
    w_.Bits(1, length);
    // The number field is just wide enough for the macroblock count: 99 macroblocks need 7 bits.
    int bits = 0;
    while ((1 << bits) < plan_.mbWidth * plan_.mbHeight) ++bits;
    // With packetNumberBack 3, the second packet announces 14 instead of 17, while its contents
    // remain those of macroblock 17 onward.
    const int number = vopIndex == 0 && packet == 1 ? first - plan_.packetNumberBack : first;
    w_.Bits(static_cast<uint64_t>(number), bits);
    quant_ = std::clamp(plan_.quant + Draw(-3, 3), 2, kMaxQuant);
    w_.Bits(static_cast<uint64_t>(quant_), 5);
    const bool hec = plan_.headerExtension && packet % 2 == 1;
    w_.Bit(hec);
    if (!hec) return;
    // Repeats the time, type, DC threshold and fcode of the VOP header, so a change in Vop() has
    // to be made here too.
    w_.Bit(false).Bit(true).Bits(static_cast<uint64_t>(vopIndex), kTimeIncrementBits).Bit(true);
    w_.Bits(static_cast<uint64_t>(type_), 2).Bits(0, 3);
    if (type_ == 1) w_.Bits(1, 3);
  }

  Mb DrawMacroblock() {
    Mb m;
    if (type_ == 0) {
      m.type = Chance(20) ? 4 : 3;
    } else {
      m.skipped = Chance(15);
      if (m.skipped) {
        m.type = 0;
        return m;
      }
      // Out of 100 coded macroblocks about 45 are inter, 15 inter+q, 20 four vectors, 12 intra and
      // 8 intra+q.
      const int r = Draw(0, 99);
      m.type = r < 45 ? 0 : r < 60 ? 1 : r < 80 ? 2 : r < 92 ? 3 : 4;
    }
    m.cbpc = Draw(0, 3);
    m.cbpy = Draw(0, 15);
    m.acPred = m.Intra() && Chance(50);
    if (m.type == 1 || m.type == 4) {
      // Keep the quantiser low enough that no dequantised level saturates.
      do m.dquant = std::array<int, 4>{-2, -1, 1, 2}[static_cast<size_t>(Draw(0, 3))];
      while (quant_ + m.dquant < 2 || quant_ + m.dquant > kMaxQuant);
      // The change carries over to the next macroblocks, so the limits apply to the running value:
      // at 16 only -1 and -2 are accepted.
      quant_ += m.dquant;
    }
    return m;
  }

  void Dquant(const Mb& m) {
    if (m.type == 1 || m.type == 4) w_.Bits(static_cast<uint64_t>(kDquantIndex[m.dquant + 2]), 2);
  }

  void IntraDc() {
    for (int b = 0; b < 6; ++b) {
      // Small steps keep the predicted DC values inside the sample range.
      const int diff = Chance(40) ? 0 : Draw(-3, 3);
      // The size is the bit length of the magnitude, 0 for no difference. A negative value is sent
      // as diff + 2^size - 1: -3 has size 2 and bits 00, -2 has bits 01, while 3 is sent as 11.
      int size = 0;
      while ((1 << size) <= std::abs(diff)) ++size;
      WriteCode(w_, b < 4 ? VlcDcSizeLumCodes : VlcDcSizeChromCodes, size);
      if (size > 0) w_.Bits(static_cast<uint64_t>(diff > 0 ? diff : diff + (1 << size) - 1), size);
      if (size > 8) w_.Bit(true);
    }
  }

  void Vectors(const Mb& m) {
    // The code table is centred on index 32, so differences -3 to 3 use entries 29 to 35. With
    // fcode 1 no residual bits follow.
    for (int v = 0; v < (m.type == 2 ? 4 : 1); ++v)
      for (int c = 0; c < 2; ++c) WriteCode(w_, VlcMvdCodes, Draw(-3, 3) + 32);
  }

  // Writes the partitions in order: modes with DC (I) or vectors (P), the marker, then coded block
  // patterns, then texture. Drawing happens wholly in the first pass for modes, and the later
  // passes read the saved choices.
  void Packet(int first, int end, bool damagedRun) {
    std::vector<Mb> mbs;
    for (int i = first; i < end; ++i) {
      const Mb m = DrawMacroblock();
      mbs.push_back(m);
      if (type_ == 0) {
        WriteCode(w_, VlcMcbpcICodes, (m.type - 3) * 4 + m.cbpc);
        Dquant(m);
        IntraDc();
        continue;
      }
      w_.Bit(m.skipped);
      if (m.skipped) continue;
      WriteCode(w_, VlcMcbpcPCodes, m.type * 4 + m.cbpc);
      if (!m.Intra()) Vectors(m);
    }
    // True for the last packet of each VOP, but only the I-VOP branch looks at it, so just the
    // first VOP loses its marker.
    const bool dropMarker = plan_.dropLastDcMarker && end == plan_.mbWidth * plan_.mbHeight;
    if (type_ == 1) w_.Bits(0x1F001, 17);
    else if (!dropMarker) w_.Bits(0x6B001, 19);
    for (const Mb& m : mbs) {
      if (m.skipped) continue;
      if (m.Intra()) w_.Bit(m.acPred);
      // Inter macroblocks send the pattern inverted: 10 goes out as 10 for intra but as 5 for
      // inter.
      WriteCode(w_, VlcCbpy4Codes, m.Intra() ? m.cbpy : 15 - m.cbpy);
      if (type_ == 1) {
        Dquant(m);
        if (m.Intra()) IntraDc();
      }
    }
    for (const Mb& m : mbs) {
      if (m.skipped) continue;
      for (int b = 0; b < 6; ++b) {
        if (!m.Coded(b)) continue;
        Block(m.Intra(), damagedRun);
        // Cleared after use, so only the first coded block of the packet carries the long run.
        damagedRun = false;
      }
    }
  }

  void Block(bool intra, bool damagedRun) {
    // An intra block's DC travels separately, so its events start at coefficient 1. The damaged
    // run of 63 therefore lands on 64, outside the block.
    int position = intra ? 1 : 0;
    const int events = Draw(1, 6);
    for (int e = 0; e < events; ++e) {
      const bool last = e + 1 == events;
      // Keeps one position free for each event still to come: at position 1 with three events, the
      // first may skip up to 60, which the limit of 12 then cuts.
      const int room = 63 - position - (events - 1 - e);
      int run = Chance(60) ? 0 : Draw(0, std::min(room, 12));
      if (damagedRun) run = 63;
      // Mostly small levels; now and then one only an escape carries.
      int level = Chance(8) ? Draw(28, 32) : Draw(1, 3);
      if (Chance(50)) level = -level;
      WriteReversibleEvent(w_, last ? 1 : 0, run, level, intra);
      position += run + 1;
    }
  }

  // Held by reference, so the plan must outlive the Writer.
  const RvlcStreamPlan& plan_;
  std::mt19937 rng_;
  BitWriter w_;
  int type_ = 0;
  int quant_ = 8;
};

}  // namespace

std::vector<uint8_t> MakeRvlcStream(const RvlcStreamPlan& plan) { return Writer(plan).Stream(); }

}  // namespace mpeg4dec_test
