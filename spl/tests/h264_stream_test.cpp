// The H.264 stream over built and real byte streams: which units are
// announced, with which parameter sets slices are read, and units cut by
// the edge of a buffer.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "spl/h264/h264_unit_sink.h"
#include "spl/stream_state_helper.h"
#include "spl/tests/h264_builder.h"
#include "spl/tests/h264_run.h"
#include "tests/support/test_data.h"

namespace {

using namespace SPL_H264;
using namespace spl_test;
using namespace spl_test::h264;

std::vector<E_H264StreamState> States(const std::vector<H264Event>& events) {
  std::vector<E_H264StreamState> states;
  for (const auto& e : events) states.push_back(e.state);
  return states;
}

struct Sets {
  H264HdrSeqParSet sps = Parsed(MakeSeqParSet());
  H264HdrPictParSet pps = Parsed(MakePictParSet(), &sps);
};

TEST(H264Stream, SlicesBeforeTheirParameterSetsAreNotAnnouncedButSeiAfterAnSpsIs) {
  const Sets s;
  const auto idr = SliceBytes(MakeSlice(7), s.sps, s.pps, 0x65);
  const auto sei = SeiBytes({{5, std::vector<uint8_t>(20, 0x42)}});
  const auto events = RunH264(Join({sei, idr, SeqParSetBytes(s.sps), sei, idr, PictParSetBytes(s.pps), sei, idr}));
  EXPECT_EQ(States(events), (std::vector<E_H264StreamState>{SeqParSet, SEI, PictParSet, SEI, Slice}));
}

TEST(H264Stream, EachSliceIsReadWithThePictureParameterSetItNames) {
  const Sets s;
  H264HdrPictParSet cabac = MakePictParSet(1);
  cabac.entropy_coding_mode_flag = 1;
  const H264HdrPictParSet other = Parsed(cabac, &s.sps);
  H264HdrSlice p = MakeSlice(5);
  p.frame_num = 1;
  p.slice_qp_delta = 6;
  H264HdrSlice pCabac = p;
  pCabac.pic_parameter_set_id = 1;
  pCabac.cabac_init_idc = 2;
  const auto events = RunH264(Join({SeqParSetBytes(s.sps), PictParSetBytes(s.pps), PictParSetBytes(other),
                                    SliceBytes(p, s.sps, s.pps, 0x41), SliceBytes(pCabac, s.sps, other, 0x41),
                                    SliceBytes(p, s.sps, s.pps, 0x41)}));
  ASSERT_EQ(events.size(), 6u);
  for (size_t i : {3u, 5u}) {
    EXPECT_EQ(std::get<H264HdrSlice>(events[i].header).slice_qp_delta, 6);
    EXPECT_EQ(std::get<H264HdrSlice>(events[i].header).cabac_init_idc, 0u);
  }
  EXPECT_EQ(std::get<H264HdrSlice>(events[4].header).cabac_init_idc, 2u);
  EXPECT_EQ(std::get<H264HdrSlice>(events[4].header).slice_qp_delta, 6);
}

// The same slices of two real streams (CABAC with set ids 0, CAVLC with set
// ids 3), spliced so that the second stream's sets come between the first
// stream's sets and its later slices. Every slice must read as it does in its
// own stream.
TEST(H264Stream, SlicesOfSplicedStreamsReadAsInTheirOwnStreams) {
  const auto cabac = test_support::ReadTestData("es_h264.264");
  const auto cavlc = test_support::ReadTestData("es_h264_cavlc_id3.264");
  const auto cabacEvents = RunH264(cabac);
  const auto cavlcEvents = RunH264(cavlc);
  // The first GOP of each: from the start up to the second SPS.
  auto gopEnd = [](const std::vector<H264Event>& events) {
    auto second = std::find_if(events.begin() + 1, events.end(), [](const auto& e) { return e.state == SeqParSet; });
    return static_cast<size_t>(second->offset);
  };
  const size_t cabacGop = gopEnd(cabacEvents);
  const size_t cavlcGop = gopEnd(cavlcEvents);
  // The first stream's second GOP without its parameter sets: from its first slice.
  auto laterSlice = std::find_if(cabacEvents.begin(), cabacEvents.end(),
                                 [cabacGop](const auto& e) { return e.state == Slice && e.offset > int64_t(cabacGop); });
  const size_t cabacSecondEnd = static_cast<size_t>(
      std::find_if(laterSlice, cabacEvents.end(), [](const auto& e) { return e.state == SeqParSet; })->offset);
  std::vector<uint8_t> spliced(cabac.begin(), cabac.begin() + cabacGop);
  spliced.insert(spliced.end(), cavlc.begin(), cavlc.begin() + cavlcGop);
  spliced.insert(spliced.end(), cabac.begin() + laterSlice->offset, cabac.begin() + cabacSecondEnd);

  // Each slice's fields, in order, between two offsets.
  auto slices = [](const std::vector<H264Event>& events, int64_t from, int64_t to) {
    std::vector<std::string> lines;
    for (const auto& e : events)
      if (e.state == Slice && e.offset >= from && e.offset < to) {
        std::string line;
        for (const auto& [name, value] : SyntaxFields(e)) line += name + "=" + std::to_string(value) + " ";
        lines.push_back(line);
      }
    return lines;
  };
  std::vector<std::string> want;
  for (const auto& part : {slices(cabacEvents, 0, int64_t(cabacGop)), slices(cavlcEvents, 0, int64_t(cavlcGop)),
                           slices(cabacEvents, laterSlice->offset, int64_t(cabacSecondEnd))})
    want.insert(want.end(), part.begin(), part.end());
  ASSERT_FALSE(want.empty());
  EXPECT_EQ(slices(RunH264(spliced), 0, int64_t(spliced.size())), want);
}

// What listeners and sinks of one stream were told, in order: who, the
// state, and the event (the same object whichever way it came).
struct Told {
  char who;
  E_H264StreamState state;
  const SPL::BaseEvent* event;
  bool operator==(const Told&) const = default;
};

class ToldListener : public SPL::BaseNotify {
 public:
  ToldListener(char who, std::vector<Told>& log) : who_(who), log_(log) {}
  void Notify(SPL::StreamStateHelper* source) override {
    log_.push_back({who_, static_cast<E_H264StreamState>(source->GetState()), source->GetEvent()});
  }

 private:
  char who_;
  std::vector<Told>& log_;
};

class ToldSink : public ToldListener, public H264UnitSink {
 public:
  ToldSink(char who, std::vector<Told>& log) : ToldListener(who, log), who_(who), log_(log) {}
  void OnH264Slice(H264Stream&, const SPL::BaseEventParser<H264HdrSlice>& e) override { Log(Slice, e); }
  void OnH264AccessUD(H264Stream&, const SPL::BaseEventParser<H264HdrAccessUD>& e) override { Log(AccessUD, e); }
  void OnH264SeqParSet(H264Stream&, const SPL::BaseEventParser<H264HdrSeqParSet>& e) override { Log(SeqParSet, e); }
  void OnH264PictParSet(H264Stream&, const SPL::BaseEventParser<H264HdrPictParSet>& e) override {
    Log(PictParSet, e);
  }
  void OnH264SEI(H264Stream&, const SPL::BaseEventParser<H264HdrSEI>& e) override { Log(SEI, e); }

 private:
  void Log(E_H264StreamState state, const SPL::BaseEvent& event) { log_.push_back({who_, state, &event}); }
  char who_;
  std::vector<Told>& log_;
};

// A sink among plain listeners: each unit it has a call for reaches it once,
// by that call, after every plain listener (whenever it was added) heard
// the same event; filler data reaches it through Notify in registration
// order; removed, it hears nothing more, and the listeners hear the same.
TEST(H264Stream, ASinkIsToldItsUnitsByCallAfterTheListenersAndTheRestThroughNotify) {
  const Sets s;
  H264HdrSlice p = MakeSlice(5);
  p.frame_num = 1;
  const auto bytes = Join({AccessUnitDelimiterBytes(0), SeqParSetBytes(s.sps), PictParSetBytes(s.pps),
                           SeiBytes({{5, std::vector<uint8_t>(20, 0x42)}}), SliceBytes(MakeSlice(7), s.sps, s.pps, 0x65),
                           FillerBytes(40), AccessUnitDelimiterBytes(1), SliceBytes(p, s.sps, s.pps, 0x41),
                           FillerBytes(8)});
  for (const bool removed : {false, true}) {
    std::vector<Told> log;
    ToldListener first('a', log), last('c', log);
    ToldSink sink('b', log);
    H264Processor processor;
    processor.GetStream().AddListener(&first);
    processor.GetStream().AddListener(&sink);
    processor.GetStream().AddListener(&sink);
    processor.GetStream().AddListener(&last);
    if (removed) processor.GetStream().RemoveListener(&sink);
    Feed(processor, bytes.data(), bytes.size(), {});

    std::vector<Told> want;
    for (const Told& t : log) {
      if (t.who != 'a') continue;
      const bool byCall = t.state != Filler;
      want.push_back(t);
      if (!removed && !byCall) want.push_back({'b', t.state, t.event});
      want.push_back({'c', t.state, t.event});
      if (!removed && byCall) want.push_back({'b', t.state, t.event});
    }
    EXPECT_EQ(log, want) << "removed " << removed;
    std::vector<E_H264StreamState> heard;
    for (const Told& t : log)
      if (t.who == 'a') heard.push_back(t.state);
    EXPECT_EQ(heard, (std::vector<E_H264StreamState>{AccessUD, SeqParSet, PictParSet, SEI, Slice, Filler, AccessUD,
                                                     Slice, Filler}));
  }
}

TEST(H264Stream, AFourByteStartCodeIsOneUnitAtItsFirstByte) {
  const Sets s;
  const auto sps = SeqParSetBytes(s.sps);
  const auto pps = PictParSetBytes(s.pps);  // 00 00 00 01 ...
  const auto slice = SliceBytes(MakeSlice(7), s.sps, s.pps, 0x65, false);
  const auto events = RunH264(Join({sps, pps, slice}));
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[1].offset, int64_t(sps.size()));
  EXPECT_EQ(std::get<H264HdrPictParSet>(events[1].header).start_code_length, 4);
  EXPECT_EQ(events[2].offset, int64_t(sps.size() + pps.size()));
  EXPECT_EQ(std::get<H264HdrSlice>(events[2].header).start_code_length, 3);
}

TEST(H264Stream, UnitsOfOtherTypesAreSteppedOver) {
  const Sets s;
  const auto events = RunH264(Join({SeqParSetBytes(s.sps), NalUnit(0x6F, {0x42, 0x80}), PictParSetBytes(s.pps),
                                    NalUnit(0x0E, {0x80, 0x01, 0x80}), AccessUnitDelimiterBytes(0),
                                    SliceBytes(MakeSlice(7), s.sps, s.pps, 0x65), NalUnit(0x74, {0x11, 0x80}),
                                    FillerBytes(40), EndOfSequenceBytes(), NalUnit(0x0B, {})}));
  EXPECT_EQ(States(events), (std::vector<E_H264StreamState>{SeqParSet, PictParSet, AccessUD, Slice, Filler}));
}

// Every split point of a short stream into two pieces: parameter sets, SEI
// and slice headers cut anywhere are completed by the next piece.
TEST(H264Stream, UnitsCutAtAnyByteAreCompletedByTheNextPiece) {
  const Sets s;
  H264HdrSlice p = MakeSlice(0);
  p.frame_num = 1;
  p.pic_order_cnt_lsb = 4;
  const auto bytes = Join({AccessUnitDelimiterBytes(2), SeqParSetBytes(s.sps), PictParSetBytes(s.pps),
                           SeiBytes({{5, std::vector<uint8_t>(30, 0x31)}}), SliceBytes(MakeSlice(7), s.sps, s.pps, 0x65),
                           SliceBytes(p, s.sps, s.pps, 0x41), AccessUnitDelimiterBytes(1)});
  const auto expected = Describe(RunH264(bytes));
  ASSERT_EQ(expected.size(), 7u);
  for (uint32_t cut = 1; cut < bytes.size(); ++cut) {
    bool firstPiece = true;
    const auto got = Describe(RunH264InPieces(bytes, [&] {
      const uint32_t n = firstPiece ? cut : 1'000'000;
      firstPiece = false;
      return n;
    }));
    EXPECT_EQ(got, expected) << "cut at " << cut;
    EXPECT_EQ(Describe(RunH264(bytes, {.nextChunk = [&, first = true]() mutable {
                                 const uint32_t n = first ? cut : 1'000'000;
                                 first = false;
                                 return n;
                               }})),
              expected)
        << "read cut at " << cut;
  }
}

// At the end of the input the finder offers units down to their first four
// bytes; such a unit is announced once and the search goes past it.
TEST(H264Stream, AUnitInTheLastFourBytesIsAnnouncedOnce) {
  const auto events = RunH264(Join({AccessUnitDelimiterBytes(3), {0, 0, 1, 0x09}}));
  ASSERT_EQ(States(events), (std::vector<E_H264StreamState>{AccessUD, AccessUD}));
  EXPECT_EQ(std::get<H264HdrAccessUD>(events[1].header).primary_pic_type, 0);
}

TEST(H264Stream, ParameterSetsOutliveAProcessorReset) {
  const Sets s;
  H264Processor processor;
  H264Recorder recorder;
  processor.GetStream().AddListener(&recorder);
  const auto sets = Join({SeqParSetBytes(s.sps), PictParSetBytes(s.pps)});
  processor.ProcessLast(0, sets.data(), static_cast<uint32_t>(sets.size()));
  processor.Reset();
  const auto slice = SliceBytes(MakeSlice(7), s.sps, s.pps, 0x65);
  processor.ProcessLast(100, slice.data(), static_cast<uint32_t>(slice.size()));
  EXPECT_EQ(States(recorder.events), (std::vector<E_H264StreamState>{SeqParSet, PictParSet, Slice}));
}

// Streams repeat their SPS before every IDR picture: each one reads as it
// does alone, whatever came between (another set under the same id, one
// under another id, a shorter start code).
TEST(H264Stream, EverySequenceParameterSetReadsAsItDoesAlone) {
  H264HdrSeqParSet wide = MakeSeqParSet();
  wide.pic_width_in_mbs_minus1 += 10;
  const auto a = SeqParSetBytes(MakeSeqParSet());
  const auto b = SeqParSetBytes(wide);
  const auto other = SeqParSetBytes(MakeSeqParSet(1));
  ASSERT_EQ(a[0], 0);
  const std::vector<uint8_t> shortA(a.begin() + 1, a.end());  // 00 00 01
  const std::vector<std::vector<uint8_t>> units = {a, a, b, a, other, shortA, a, b, b, other, a};
  std::vector<uint8_t> stream;
  for (const auto& unit : units) stream.insert(stream.end(), unit.begin(), unit.end());
  const auto events = RunH264(stream);
  ASSERT_EQ(events.size(), units.size());
  for (size_t i = 0; i < units.size(); ++i) {
    const auto alone = RunH264(units[i]);
    ASSERT_EQ(alone.size(), 1u);
    EXPECT_EQ(SyntaxFields(events[i]), SyntaxFields(alone[0])) << "unit " << i;
    EXPECT_EQ(std::get<H264HdrSeqParSet>(events[i].header).start_code_length,
              std::get<H264HdrSeqParSet>(alone[0].header).start_code_length)
        << "unit " << i;
  }
}

// A PPS is read with the SPS it names: one repeated byte for byte after its
// SPS changed reads as it does after the new SPS (here 4:4:4, with six 8x8
// scaling lists instead of two), and as before once the old SPS is back.
TEST(H264Stream, EveryPictureParameterSetReadsAsItDoesAfterTheSequenceSetInForce) {
  const H264HdrSeqParSet sps420 = Parsed(MakeSeqParSet());
  H264HdrSeqParSet high444 = MakeSeqParSet();
  high444.profile_idc = 244;
  high444.chroma_format_idc = 3;
  const H264HdrSeqParSet sps444 = Parsed(high444);
  H264HdrPictParSet scaled = MakePictParSet();
  scaled.more_rbsp_data_flag = 1;
  scaled.transform_8x8_mode_flag = 1;
  scaled.pic_scaling_matrix_present_flag = 1;
  const auto a = SeqParSetBytes(sps420);
  const auto b = SeqParSetBytes(sps444);
  const auto pa = PictParSetBytes(scaled, &sps420);
  const auto pb = PictParSetBytes(scaled, &sps444);
  const std::vector<std::vector<uint8_t>> units = {a, pa, pa, pb, b, pa, pb, pb, a, a, pa, pb, pa};
  std::vector<uint8_t> stream;
  std::vector<int64_t> offsets;
  for (const auto& unit : units) {
    offsets.push_back(static_cast<int64_t>(stream.size()));
    stream.insert(stream.end(), unit.begin(), unit.end());
  }
  const auto events = RunH264(stream);
  // The fields of the PPS event at an offset; empty when none.
  auto ppsAt = [](const std::vector<H264Event>& from, int64_t offset) {
    for (const auto& e : from)
      if (e.state == PictParSet && e.offset == offset) return SyntaxFields(e);
    return decltype(SyntaxFields(from[0])){};
  };
  const std::vector<uint8_t>* inForce = nullptr;
  for (size_t i = 0; i < units.size(); ++i) {
    if (units[i] == a || units[i] == b) {
      inForce = &units[i];
      continue;
    }
    const auto alone = RunH264(Join({*inForce, units[i]}));
    EXPECT_EQ(ppsAt(events, offsets[i]), ppsAt(alone, static_cast<int64_t>(inForce->size()))) << "unit " << i;
  }
}

}  // namespace
