// The processor of length-prefixed H.264 (MPEG-4 systems SL packets): units
// cut by their 4-byte lengths, joined across the pieces a transport stream
// splits a packet into, and never parsed from part of their bytes.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "spl/h264/h264_parser_processor_nalu.h"
#include "spl/tests/h264_builder.h"
#include "spl/tests/h264_recorder.h"
#include "tests/support/test_seed.h"

namespace {

using namespace spl_test::h264;
using Bytes = std::vector<uint8_t>;
using SPL_H264::E_H264StreamState;

// A unit written with a 4-byte start code, given the 4-byte length instead.
Bytes Prefixed(const Bytes& withStartCode) {
  const auto n = static_cast<uint32_t>(withStartCode.size() - 4);
  Bytes out = withStartCode;
  for (int i = 0; i < 4; ++i) out[static_cast<size_t>(i)] = static_cast<uint8_t>(n >> (24 - 8 * i));
  return out;
}

// A length prefix followed by `bytes` bytes of filler data (no event), or
// claiming `claimed` bytes while carrying only a few.
Bytes Claiming(uint32_t claimed, uint32_t carried) {
  Bytes out = {static_cast<uint8_t>(claimed >> 24), static_cast<uint8_t>(claimed >> 16),
               static_cast<uint8_t>(claimed >> 8), static_cast<uint8_t>(claimed)};
  out.push_back(0x0C);  // filler data
  out.resize(4 + carried, 0xFF);
  return out;
}

Bytes Sps() { return Prefixed(SeqParSetBytes(MakeSeqParSet())); }
Bytes Pps() {
  const auto sps = Parsed(MakeSeqParSet());
  return Prefixed(PictParSetBytes(MakePictParSet(), &sps));
}
Bytes SliceUnit(uint8_t nalHeader = 0x65) {
  const auto sps = Parsed(MakeSeqParSet());
  const auto pps = Parsed(MakePictParSet(), &sps);
  return Prefixed(SliceBytes(MakeSlice(7), sps, pps, nalHeader));
}

// A slice of dataBytes bytes of slice data, runs of zeros among them (which
// take emulation-prevention bytes): longer than the front it is read from.
Bytes LongSlice(uint8_t nalHeader, size_t dataBytes) {
  const auto sps = Parsed(MakeSeqParSet());
  const auto pps = Parsed(MakePictParSet(), &sps);
  Bytes rbsp = SliceHeaderBits(MakeSlice(7), sps, pps, nalHeader >> 5 & 3, nalHeader & 0x1F);
  const uint8_t pattern[] = {0x00, 0x00, 0x02, 0xE5, 0x1C, 0x9B};
  for (size_t i = 0; i < dataBytes; ++i) rbsp.push_back(pattern[i % sizeof pattern]);
  rbsp.push_back(0x80);
  return Prefixed(NalUnit(nalHeader, rbsp));
}

Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

Bytes Truncated(Bytes b) {
  b.pop_back();
  return b;
}

struct Announced {
  E_H264StreamState state;
  int64_t offset;
  bool operator==(const Announced&) const = default;
};

void PrintTo(const Announced& a, std::ostream* os) { *os << "{state " << a.state << " at " << a.offset << "}"; }

struct NaluCase {
  // The SL packets' payloads, laid out one after the other in the file.
  std::vector<Bytes> packets;
  // File positions at which a packet is also split into pieces (as the
  // transport packets of one PES packet split it).
  std::vector<size_t> cuts;
  std::vector<Announced> expected;
};

// A case is built when its test runs: some hold megabytes, which every
// process of the suite would otherwise build only to list its tests.
struct NamedNaluCase {
  std::string name;
  std::function<NaluCase()> build;
};

std::vector<Announced> Announcements(const NaluCase& c, std::vector<bool>* accepted = nullptr) {
  SPL_H264::H264ParserProcessorNALU processor;
  spl_test::H264Recorder recorder;
  processor.GetStream().AddListener(&recorder);
  size_t at = 0;
  for (const Bytes& packet : c.packets) {
    size_t from = 0;
    while (from < packet.size()) {
      size_t to = packet.size();
      for (size_t cut : c.cuts)
        if (cut > at + from && cut < at + to) to = cut - at;
      const bool ok =
          processor.Process(static_cast<int64_t>(at + from), packet.data() + from,
                            static_cast<uint32_t>(to - from), false, from == 0);
      if (accepted) accepted->push_back(ok);
      from = to;
    }
    at += packet.size();
  }
  processor.Flush();
  std::vector<Announced> out;
  for (const auto& e : recorder.events) out.push_back({e.state, e.offset});
  return out;
}

class NaluProcessor : public testing::TestWithParam<NamedNaluCase> {};

TEST_P(NaluProcessor, AnnouncesTheWholeUnitsOfEachPacket) {
  const NaluCase c = GetParam().build();
  EXPECT_EQ(Announcements(c), c.expected);
}

// Nearly as long as a unit may be (1,000,000 bytes with its prefix).
Bytes LongestSlice() { return LongSlice(0x65, 857'000); }

std::vector<NamedNaluCase> Cases() {
  using enum E_H264StreamState;
  const int64_t s = static_cast<int64_t>(Sps().size());
  const int64_t p = static_cast<int64_t>(Pps().size());
  const int64_t i = static_cast<int64_t>(SliceUnit().size());
  const Bytes au = Cat({Sps(), Pps(), SliceUnit(), SliceUnit(0x01)});
  const std::vector<Announced> auEvents = {{SeqParSet, 0}, {PictParSet, s}, {Slice, s + p}, {Slice, s + p + i}};
  return {
      {"SetsAndTwoSlicesInOrder", [=] { return NaluCase{{au}, {}, auEvents}; }},
      {"ZeroLengthIsAFourByteUnitWithoutEvent",
       [=] { return NaluCase{{Cat({Sps(), Claiming(0, 0), Pps()})}, {}, {{SeqParSet, 0}, {PictParSet, s + 4}}}; }},
      {"LongestUnitIsAccepted",
       [=] {
         return NaluCase{{Cat({Sps(), Pps(), Claiming(999'996, 999'996), SliceUnit()})},
                         {},
                         {{SeqParSet, 0}, {PictParSet, s}, {Slice, s + p + 1'000'000}}};
       }},
      {"OneByteLongerDropsThePacket",
       [=] {
         return NaluCase{{Cat({Sps(), Pps(), Claiming(999'997, 999'997), SliceUnit()}), SliceUnit()},
                         {},
                         {{SeqParSet, 0}, {PictParSet, s}, {Slice, s + p + 1'000'001 + i}}};
       }},
      {"LengthNearTheTopDropsThePacket",
       [=] {
         return NaluCase{{Cat({Sps(), Pps(), Claiming(0xFFFFFFFF, 8), SliceUnit()}), SliceUnit()},
                         {},
                         {{SeqParSet, 0}, {PictParSet, s}, {Slice, s + p + 12 + i}}};
       }},
      {"UnitSplitBetweenPiecesIsParsedWhole",
       [=] { return NaluCase{{au}, {static_cast<size_t>(s + p + 3)}, auEvents}; }},
      {"UnitSplitIntoManyPiecesIsParsedWhole",
       [=] {
         return NaluCase{{au},
                         {2, 5, 9, 17, static_cast<size_t>(s + 1), static_cast<size_t>(s + p + 1),
                          static_cast<size_t>(s + p + 6)},
                         auEvents};
       }},
      {"PrefixSplitAfterOneByte", [=] { return NaluCase{{au}, {static_cast<size_t>(s + p + 1)}, auEvents}; }},
      {"PrefixSplitAfterThreeBytes", [=] { return NaluCase{{au}, {static_cast<size_t>(s + p + i + 3)}, auEvents}; }},
      {"UnitOpenAtTheNextPacketIsDropped",
       [=] {
         return NaluCase{{Cat({Sps(), Pps(), Claiming(500, 20)}), SliceUnit()},
                         {},
                         {{SeqParSet, 0}, {PictParSet, s}, {Slice, s + p + 24}}};
       }},
      {"UnitOpenAtTheEndIsDropped",
       [=] {
         return NaluCase{{Cat({Sps(), Pps(), Truncated(SliceUnit())})}, {}, {{SeqParSet, 0}, {PictParSet, s}}};
       }},
      {"SliceBeforeItsSetsGivesNoEvent",
       [=] {
         return NaluCase{{Cat({SliceUnit(), Sps(), Pps(), SliceUnit()})},
                         {},
                         {{SeqParSet, i}, {PictParSet, i + s}, {Slice, i + s + p}}};
       }},
      {"ShortPrefixAtThePacketEndIsDropped",
       [=] { return NaluCase{{Cat({Sps(), Bytes{0, 0}}), Pps()}, {}, {{SeqParSet, 0}, {PictParSet, s + 2}}}; }},
      // A slice read from its front holds only that, but counts as half a
      // megabyte held all the same.
      {"PieceBeyondTheBufferBesideAHeldSliceDropsThePacket",
       [=] {
         const Bytes longSlice = LongestSlice();
         const auto l = static_cast<int64_t>(longSlice.size());
         return NaluCase{
             {Cat({Sps(), Pps(), longSlice, Claiming(100'000, 100'000), Pps()}), Cat({Pps(), SliceUnit()})},
             {static_cast<size_t>(s + p + 300), static_cast<size_t>(s + p + 500'000)},
             {{SeqParSet, 0},
              {PictParSet, s},
              {PictParSet, s + p + l + 100'004 + p},
              {Slice, s + p + l + 100'004 + 2 * p}}};
       }},
      {"LongSliceInPiecesIsAnnouncedWhole",
       [=] {
         const Bytes longSlice = LongestSlice();
         const auto l = static_cast<int64_t>(longSlice.size());
         return NaluCase{{Cat({Sps(), Pps(), longSlice, SliceUnit()})},
                         {static_cast<size_t>(s + p + 300), static_cast<size_t>(s + p + 500'000)},
                         {{SeqParSet, 0}, {PictParSet, s}, {Slice, s + p}, {Slice, s + p + l}}};
       }},
      // The first piece leaves half a megabyte of a unit held; the next one,
      // which would complete it, does not fit beside it.
      {"PieceBeyondTheBufferBesideTheHeldUnitDropsThePacket",
       [=] {
         return NaluCase{
             {Cat({Sps(), Claiming(999'996, 999'996), Claiming(600'000, 600'000), Pps()}), Cat({Pps(), SliceUnit()})},
             {static_cast<size_t>(s + 500'000)},
             {{SeqParSet, 0}, {PictParSet, s + 1'600'004 + p}, {Slice, s + 1'600'004 + 2 * p}}};
       }},
  };
}

INSTANTIATE_TEST_SUITE_P(Cases, NaluProcessor, testing::ValuesIn(Cases()),
                         [](const auto& info) { return info.param.name; });

// Packets cut into pieces of every size, laid out with gaps between them
// (as transport packet headers lie between the pieces of one PES packet):
// every unit is announced as when its packet comes whole, read from the same
// bytes, at the file offset of its length prefix's first byte.
TEST(NaluProcessorPieces, PiecesWithGapsAnnounceWhatWholePacketsDo) {
  std::mt19937 rng(static_cast<uint32_t>(test_support::Seed()));
  const std::vector<Bytes> kinds = {Sps(), Pps(), SliceUnit(), SliceUnit(0x01), Claiming(0, 0), Claiming(300, 300),
                                    LongSlice(0x65, 300), LongSlice(0x01, 2000)};
  for (int round = 0; round < test_support::Iterations(300); ++round) {
    std::vector<Bytes> packets(1 + rng() % 4);
    for (Bytes& packet : packets)
      for (uint32_t n = 1 + rng() % 6; n > 0; --n) {
        const Bytes& unit = kinds[rng() % kinds.size()];
        packet.insert(packet.end(), unit.begin(), unit.end());
      }
    // Each packet whole, at its place in the joined payload.
    SPL_H264::H264ParserProcessorNALU whole;
    spl_test::H264Recorder wholeEvents;
    whole.GetStream().AddListener(&wholeEvents);
    int64_t at = 0;
    for (const Bytes& packet : packets) {
      whole.Process(at, packet.data(), static_cast<uint32_t>(packet.size()), false, true);
      at += static_cast<int64_t>(packet.size());
    }
    whole.Flush();
    // The same packets in pieces; fileOffsetOf maps a payload position to
    // the file offset it lands at.
    SPL_H264::H264ParserProcessorNALU pieces;
    spl_test::H264Recorder pieceEvents;
    pieces.GetStream().AddListener(&pieceEvents);
    std::vector<int64_t> fileOffsetOf;
    int64_t file = 0;
    const uint32_t maxPiece = 1 + rng() % 200;
    for (const Bytes& packet : packets) {
      for (size_t from = 0; from < packet.size();) {
        const size_t n = std::min<size_t>(1 + rng() % maxPiece, packet.size() - from);
        file += rng() % 12;
        for (size_t i = 0; i < n; ++i) fileOffsetOf.push_back(file + static_cast<int64_t>(i));
        pieces.Process(file, packet.data() + from, static_cast<uint32_t>(n), false, from == 0);
        file += static_cast<int64_t>(n);
        from += n;
      }
    }
    pieces.Flush();
    std::vector<spl_test::H264Event> expected = wholeEvents.events;
    for (auto& e : expected) e.offset = fileOffsetOf[static_cast<size_t>(e.offset)];
    ASSERT_EQ(spl_test::Describe(pieceEvents.events), spl_test::Describe(expected))
        << "round " << round << " seed " << test_support::Seed();
  }
}

TEST(NaluProcessorPieces, PieceThatContinuesNoPacketIsDropped) {
  SPL_H264::H264ParserProcessorNALU processor;
  spl_test::H264Recorder recorder;
  processor.GetStream().AddListener(&recorder);
  const Bytes au = Cat({Sps(), Pps()});
  EXPECT_FALSE(processor.Process(0, au.data(), static_cast<uint32_t>(au.size()), false, false));
  EXPECT_TRUE(recorder.events.empty());
  EXPECT_TRUE(processor.Process(100, au.data(), static_cast<uint32_t>(au.size()), false, true));
  EXPECT_EQ(recorder.events.size(), 2u);
}

TEST(NaluProcessorPieces, ResetForgetsThePacketInProgress) {
  SPL_H264::H264ParserProcessorNALU processor;
  spl_test::H264Recorder recorder;
  processor.GetStream().AddListener(&recorder);
  const Bytes sps = Sps();
  processor.Process(0, sps.data(), 3, false, true);
  processor.Reset();
  EXPECT_FALSE(processor.Process(3, sps.data() + 3, static_cast<uint32_t>(sps.size() - 3), false, false));
  EXPECT_TRUE(recorder.events.empty());
}

// A repeated SPS reads as the set it repeats, also after another set under
// the same id came between.
TEST(NaluProcessorPieces, EverySequenceParameterSetReadsAsItDoesAlone) {
  SPL_H264::H264HdrSeqParSet wide = MakeSeqParSet();
  wide.pic_width_in_mbs_minus1 += 10;
  const Bytes a = Sps();
  const Bytes b = Prefixed(SeqParSetBytes(wide));
  const std::vector<Bytes> units = {a, a, b, a, b, a};
  auto run = [](const std::vector<Bytes>& packets) {
    SPL_H264::H264ParserProcessorNALU processor;
    spl_test::H264Recorder recorder;
    processor.GetStream().AddListener(&recorder);
    int64_t at = 0;
    for (const Bytes& packet : packets) {
      processor.Process(at, packet.data(), static_cast<uint32_t>(packet.size()), false, true);
      at += static_cast<int64_t>(packet.size());
    }
    processor.Flush();
    return recorder.events;
  };
  const auto events = run(units);
  ASSERT_EQ(events.size(), units.size());
  for (size_t i = 0; i < units.size(); ++i) {
    const auto alone = run({units[i]});
    ASSERT_EQ(alone.size(), 1u);
    EXPECT_EQ(spl_test::SyntaxFields(events[i]), spl_test::SyntaxFields(alone[0])) << "unit " << i;
  }
}

}  // namespace
