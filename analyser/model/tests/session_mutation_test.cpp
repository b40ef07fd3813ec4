// The whole analyser on damaged files: every committed stream (and a few
// built ones for the formats no encoder writes), damaged in seeded ways,
// goes through the session as the shell drives it — the real probe order,
// the pre-scan, the consumers, the element store — parsed to the end step by
// step, then every element is described closed and open. Whatever the
// damage, Open and the steps end with some result within a bounded number
// of steps and time, memory stays bounded, and nothing crashes or reads
// outside its data (the sanitizer build checks every access).
//
// Every stream is smaller than one session read, so a second set of mutants
// loops each one over two or three reads and damages it where the reads end
// (boundary_mutants.h); and the undamaged loop must give the elements of its
// copies, read in steps as in one piece.
//
// Each stream runs kDefaultMutants mutants (kDefaultBoundaryMutants of the
// looped ones); --iterations=N runs N instead, --seed=N another replayable
// set, and --mutant=N only the N-th (each failure prints the command line
// that replays it). Long campaigns:
//   analyser_model_tests --gtest_filter='*SessionMutation*' --iterations=5000 --seed=7
//   analyser_model_tests --gtest_filter='*SessionBoundaryMutation*' --iterations=500 --seed=7

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <exception>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "analyser/model/analysis_session.h"
#include "analyser/model/element_store.h"
#include "analyser/model/tests/boundary_mutants.h"
#include "analyser/model/tests/mutant_watch.h"
#include "analyser/model/tests/session_doubles.h"
#include "analyser/model/tests/session_mutants.h"
#include "analyser/model/text_block.h"
#include "spl/tests/mux_builder.h"
#include "spl/tests/vc1_builder.h"
#include "tests/support/test_data.h"
#include "tests/support/test_seed.h"

namespace {

using model_test::BoundaryMutant;
using model_test::Mutant;
using Bytes = std::vector<uint8_t>;

constexpr int kDefaultMutants = 20;
constexpr int kDefaultBoundaryMutants = 2;
// Far more than any mutant of these sizes needs, even under the sanitizers
// (whose quarantine of freed blocks grows to 256 MB): parsing one of these
// streams touches a few MB, and its largest buffer is 16 MB.
constexpr model_test::MutantWatch::Limits kLimits{std::chrono::seconds{120}, size_t{512} << 20};

// ---------------------------------------------------------------- the streams

// VC-1 with every picture kind, an HRD, pull-down and pan-scan windows.
Bytes BuiltVc1() {
  using namespace spl_test;
  Vc1Seq seq;
  seq.interlace = 1;
  seq.pulldown = 1;
  seq.tfcntrflag = 1;
  seq.displayExt = 1;
  seq.aspectFlag = 1;
  seq.aspect = 15;
  seq.framerateFlag = 1;
  seq.colorFlag = 1;
  seq.hrd = 1;
  seq.hrdRates = {0x100, 0x80};
  seq.hrdBuffers = {0x200, 0x40};
  Vc1EntryPoint ep;
  ep.panscan = 1;
  ep.refdistFlag = 1;
  ep.extendedMv = 1;
  ep.extendedDmv = 1;
  ep.dquant = 1;
  ep.vstransform = 1;
  ep.overlap = 1;
  ep.hrdFullness = {3, 9};
  ep.codedSize = 1;
  ep.codedWidth = 175;
  ep.codedHeight = 143;
  ep.rangeMapYFlag = 1;
  std::vector<Bytes> parts = {Vc1SequenceBytes(seq), Vc1EntryPointBytes(seq, ep)};
  const std::pair<uint32_t, uint32_t> pictures[] = {{0, 6}, {3, 1}, {2, 0}, {0, 2}, {3, 4},  {0, 15},
                                                    {2, 2}, {3, 3}, {0, 14}, {3, 7}, {2, 6}, {0, 0}};
  uint32_t bytes = 40;
  for (const auto& [fcm, type] : pictures) {
    Vc1Picture p;
    p.fcm = fcm;
    if (fcm == 3) p.fptype = type;
    else p.ptype = type;
    if (type == 2 && fcm != 3) p.bfraction = 2;
    if (fcm == 3 && type >= 4 && type <= 6) p.bfraction = 4;
    p.pspresent = 1;
    p.psHoffset[0] = 8;
    p.psWidth[0] = 100;
    p.macroblockBytes = bytes;
    for (int f = 0; f < 2; ++f) {
      p.layer[f].pqindex = 4 + f;
      p.layer[f].planes = {spl_test::Vc1Plane{3, 0, {}}, spl_test::Vc1Plane{5, 1, {}}, spl_test::Vc1Plane{1, 0, {}}};
      p.layer[f].transdctab = 1;
      p.layer[f].dquantfrm = 1;
    }
    parts.push_back(Vc1PictureBytes(seq, ep, p));
    bytes = bytes * 3 % 900 + 50;
  }
  parts.push_back(Vc1EndOfSequenceBytes());
  parts.push_back(Vc1SimpleSequenceBytes(1));
  Bytes out;
  for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

// That VC-1 in a program stream (stream_id 0xFD) with DVD LPCM and
// sub-picture streams in private stream 1.
Bytes BuiltDvdProgramStream() {
  using namespace spl_test;
  const Bytes vc1 = BuiltVc1();
  Bytes file;
  for (size_t at = 0, round = 0; at < vc1.size(); at += 900, ++round) {
    const Bytes chunk(vc1.begin() + static_cast<std::ptrdiff_t>(at),
                      vc1.begin() + static_cast<std::ptrdiff_t>(std::min(vc1.size(), at + 900)));
    const auto scr = static_cast<int64_t>(round) * 3000;
    const uint8_t sub = round % 2 ? 0x20 : 0x21;
    const Bytes unit = Join({PackHeader(scr), round == 0 ? SystemHeader({0xFD, 0xBD}) : Bytes{},
                             PesPacket(0xFD, chunk, WithPts(scr)),
                             PesPacket(0xBD, Join({LpcmHeader(0xA0, 2), Bytes(300, 0x10)}), WithPts(scr)),
                             PesPacket(0xBD, Join({{sub}, SubPictureUnit(120)}), WithPts(scr))});
    file.insert(file.end(), unit.begin(), unit.end());
  }
  return file;
}

// PVA (refused by the probe; its mutants may reach the probes after it).
Bytes BuiltPva() {
  Bytes video = test_support::ReadTestData("ves_mpeg2.m2v");
  video.resize(std::min<size_t>(video.size(), 40'000));
  Bytes audio = test_support::ReadTestData("a_mp2.mp2");
  audio.resize(std::min<size_t>(audio.size(), 12 * 1152));
  return spl_test::PvaFile(video, audio, 1152);
}

struct SessionSeed {
  std::string name;     // a file in testdata/, or what was built
  Bytes (*build)();     // null for a file
};

// By name: the test list shows each seed, and printing its bytes cost every
// process of the suite more than listing the folder.
void PrintTo(const SessionSeed& seed, std::ostream* os) { *os << seed.name; }

// Every stream file in testdata/ (not its oracles, not the raw pictures of
// metrics/), then the built streams.
std::vector<SessionSeed> SessionSeeds() {
  std::vector<SessionSeed> seeds;
  const std::filesystem::path folder = test_support::TestDataPath("");
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    const std::string name = entry.path().filename().string();
    const std::string extension = entry.path().extension().string();
    const bool oracle = extension == ".csv" || extension == ".txt" || extension == ".framemd5" || extension == ".md5";
    if (!entry.is_regular_file() || name == "README.md" || oracle) continue;
    seeds.push_back({name, nullptr});
  }
  std::sort(seeds.begin(), seeds.end(), [](const SessionSeed& a, const SessionSeed& b) { return a.name < b.name; });
  seeds.push_back({"built VC-1", &BuiltVc1});
  seeds.push_back({"built DVD program stream", &BuiltDvdProgramStream});
  seeds.push_back({"built PVA", &BuiltPva});
  return seeds;
}

std::string SeedName(const testing::TestParamInfo<SessionSeed>& info) {
  std::string name;
  bool upper = true;
  for (char ch : info.param.name) {
    if (!std::isalnum(static_cast<unsigned char>(ch))) {
      upper = true;
      continue;
    }
    name += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(ch))) : ch;
    upper = false;
  }
  return name;
}

// The bytes of every stream, loaded once: the originals and the donors of
// the splices.
const std::map<std::string, Bytes>& AllStreams() {
  static const std::map<std::string, Bytes> streams = [] {
    std::map<std::string, Bytes> all;
    for (const SessionSeed& seed : SessionSeeds())
      all[seed.name] = seed.build ? seed.build() : test_support::ReadTestData(seed.name);
    return all;
  }();
  return streams;
}

std::vector<const Bytes*> Donors() {
  std::vector<const Bytes*> donors;
  for (const auto& [name, bytes] : AllStreams()) donors.push_back(&bytes);
  return donors;
}

// Each mutant's own seed, so that --mutant=N makes the same one alone.
uint64_t MutantSeed(uint64_t seed, const std::string& stream, int index) {
  uint64_t h = 0xCBF29CE484222325ull;  // FNV-1a
  for (char ch : stream) h = (h ^ static_cast<uint8_t>(ch)) * 0x100000001B3ull;
  uint64_t x = seed ^ h ^ (static_cast<uint64_t>(index) * 0x9E3779B97F4A7C15ull);
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;  // splitmix64 finaliser
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

// ---------------------------------------------------------------- one mutant

// Every element describes itself closed and open, with as many lines as
// the store counts for it, and lies inside the file.
void DescribeEveryElement(const CElementStore& store, int64_t fileSize) {
  for (int64_t i = 0; i < store.Count(); ++i) {
    const CSyntaxElement* element = store.GetElement(i);
    ASSERT_NE(element, nullptr) << "element " << i;
    const int64_t position = element->Position();
    ASSERT_TRUE(position == CSyntaxElement::kNoPosition || (position >= 0 && position < fileSize))
        << "element " << i << " of kind " << element->Kind() << " at " << position << " in a file of " << fileSize;
    CTextBlock closed;
    store.Describe(i, &closed);
    CTextBlock open;
    store.DescribeOpen(i, &open);
    ASSERT_EQ(store.GetLineCount(i), static_cast<int>(closed.LineCount())) << "element " << i << " of kind " << element->Kind();
    ASSERT_EQ(store.GetOpenLineCount(i), static_cast<int>(open.LineCount())) << "element " << i << " of kind " << element->Kind();
    ASSERT_FALSE(TextBlockToString(closed).empty()) << "element " << i << " of kind " << element->Kind();
    ASSERT_FALSE(TextBlockToString(open).empty()) << "element " << i << " of kind " << element->Kind();
  }
}

// Open, parse to the end, describe.
void RunThroughSession(const Bytes& bytes) {
  session_test::MemorySource source(bytes);
  CElementStore store;
  CAnalysisSession session;
  if (FAILED(session.Open(&source, &store))) {
    ASSERT_FALSE(session.IsOpen());
    return;
  }
  // Each step reads at least one byte or ends the parse.
  const int64_t maxSteps = static_cast<int64_t>(bytes.size()) + 16;
  HRESULT hr = S_OK;
  int64_t steps = 0;
  while (hr == S_OK && steps < maxSteps) {
    hr = session.ReadStep();
    ++steps;
  }
  ASSERT_NE(hr, S_OK) << "no end after " << steps << " steps";
  if (hr == S_FALSE) {
    ASSERT_EQ(session.ReadStep(), S_FALSE) << "a step after the end";
  }
  DescribeEveryElement(store, static_cast<int64_t>(bytes.size()));
}

// Runs the mutants made by make(rng) — each a kind name and its bytes — of
// the stream under test through the session under the watchdog; stops at
// the first failure, with the command line that replays it.
template <class Make>
void RunMutants(const std::string& suite, const SessionSeed& param, int defaultCount, Make make) {
  const std::string& stream = param.name;
  const uint64_t seed = test_support::Seed();
  const int only = test_support::MutantIndex();
  const int first = std::max(only, 0);
  const int end = only >= 0 ? only + 1 : test_support::Iterations(defaultCount);
  model_test::MutantWatch watch(kLimits);
  for (int i = first; i < end; ++i) {
    std::mt19937_64 rng(MutantSeed(seed, stream, i));
    const auto [kind, bytes] = make(rng);
    const std::string what = fmt::format(
        "{} mutant {} ({}, {} bytes) of seed {}: replay with --gtest_filter='*{}*/{}' --seed={} --mutant={}", stream, i,
        kind, bytes.size(), seed, suite, SeedName({param, 0}), seed, i);
    SCOPED_TRACE(what);
    watch.Begin(what, bytes);
    try {
      RunThroughSession(bytes);
    } catch (const std::exception& e) {
      ADD_FAILURE() << "exception: " << e.what();
    }
    watch.End();
    if (testing::Test::HasFailure()) return;  // the first one to replay
  }
}

class SessionMutation : public testing::TestWithParam<SessionSeed> {};

TEST_P(SessionMutation, EveryMutantEndsAndEveryElementDescribesItself) {
  const Bytes& original = AllStreams().at(GetParam().name);
  const std::vector<const Bytes*> donors = Donors();
  RunMutants("SessionMutation", GetParam(), kDefaultMutants, [&](std::mt19937_64& rng) {
    Mutant mutant = model_test::MakeMutant(original, donors, rng);
    return std::pair{std::string(model_test::MutantKindName(mutant.kind)), std::move(mutant.bytes)};
  });
}

INSTANTIATE_TEST_SUITE_P(Streams, SessionMutation, testing::ValuesIn(SessionSeeds()), SeedName);

// ------------------------------------------------------- across read boundaries
//
// Every stream is smaller than one read, so the mutants above rarely make a
// unit, PES packet or transport packet straddle the end of a read. These
// loop each stream to a few reads and put the damage at the read ends.

class SessionBoundaryMutation : public testing::TestWithParam<SessionSeed> {};

TEST_P(SessionBoundaryMutation, EveryMutantDamagedWhereReadsEndEndsAndEveryElementDescribesItself) {
  const Bytes& original = AllStreams().at(GetParam().name);
  RunMutants("SessionBoundaryMutation", GetParam(), kDefaultBoundaryMutants, [&](std::mt19937_64& rng) {
    BoundaryMutant mutant = model_test::MakeBoundaryMutant(original, CAnalysisSession::ReadChunkSize, rng);
    return std::pair{std::string(model_test::BoundaryKindName(mutant.kind)), std::move(mutant.bytes)};
  });
}

INSTANTIATE_TEST_SUITE_P(Streams, SessionBoundaryMutation, testing::ValuesIn(SessionSeeds()), SeedName);

// What a parse made: the open result (S_OK or why not), the result of the
// last step, the count of each kind of element and, when asked for, each
// element's kind, position and closed description.
struct ParseResult {
  HRESULT opened = E_FAIL;
  HRESULT ended = E_FAIL;
  std::vector<std::string> elements;
  std::map<int32_t, int64_t> countOfKind;
};

ParseResult Parsed(session_test::MemorySource& source, bool describe) {
  CElementStore store;
  CAnalysisSession session;
  ParseResult result;
  result.opened = session.Open(&source, &store);
  if (FAILED(result.opened)) return result;
  HRESULT hr = S_OK;
  while (hr == S_OK) hr = session.ReadStep();
  result.ended = hr;
  for (int64_t i = 0; i < store.Count(); ++i) {
    ++result.countOfKind[store.GetKind(i)];
    if (!describe) continue;
    CTextBlock text;
    store.Describe(i, &text);
    result.elements.push_back(
        fmt::format("kind {} at {}: {}", store.GetKind(i), store.GetElement(i)->Position(), TextBlockToString(text)));
  }
  return result;
}

// Whole copies of the stream, just over two reads long.
Bytes LoopedOverTwoReads(const Bytes& stream) { return model_test::Looped(stream, 2 * CAnalysisSession::ReadChunkSize + 1); }

class ReadBoundaries : public testing::TestWithParam<SessionSeed> {};

// The looped stream parses to the same elements whether the session reads
// it step by step or the source hands it over in one piece: no unit is
// lost, doubled or cut differently where a read ends. A stream the session
// refuses is refused however it is read. (Which streams are refused is
// found here, not when the cases are listed: that would open every stream
// each time the test program starts.)
TEST_P(ReadBoundaries, LoopedStreamGivesTheSameElementsReadInStepsAsInOnePiece) {
  const Bytes looped = LoopedOverTwoReads(AllStreams().at(GetParam().name));
  ASSERT_LT(looped.size(), CAnalysisSession::SessionBufferCapacity);
  session_test::MemorySource inSteps(looped);
  session_test::OneReadSource inOnePiece(looped);
  const ParseResult stepped = Parsed(inSteps, true);
  const ParseResult whole = Parsed(inOnePiece, true);
  if (FAILED(stepped.opened)) {
    EXPECT_EQ(whole.opened, stepped.opened);
    return;
  }
  ASSERT_EQ(stepped.opened, S_OK);
  ASSERT_EQ(stepped.ended, S_FALSE);
  ASSERT_EQ(whole.ended, S_FALSE);
  ASSERT_GE(inSteps.reads, 4);  // the open's and three steps
  const auto [a, b] = std::mismatch(stepped.elements.begin(), stepped.elements.end(), whole.elements.begin(),
                                    whole.elements.end());
  if (a != stepped.elements.end() || b != whole.elements.end()) {
    FAIL() << "element " << (a - stepped.elements.begin()) << " of " << stepped.elements.size()
           << " read in steps:\n  " << (a != stepped.elements.end() ? *a : "(none)") << "\nin one piece (of "
           << whole.elements.size() << "):\n  " << (b != whole.elements.end() ? *b : "(none)");
  }
}

// The stream looped k times (across three reads) has k times its elements
// of every kind: no unit is lost or doubled where one read ends or one copy
// joins the next. A refused stream is refused looped too.
TEST_P(ReadBoundaries, LoopedStreamHasEveryElementOfTheStreamOncePerCopy) {
  // A capture cut before its first parameter sets is not a loop of equal
  // copies: every later copy's leading slices are read with the sets of the
  // copy before it, which the first copy never had.
  if (GetParam().name.starts_with("cut_") && GetParam().name.find("h264") != std::string::npos)
    GTEST_SKIP() << "cut before its parameter sets";
  const Bytes& stream = AllStreams().at(GetParam().name);
  const Bytes looped = LoopedOverTwoReads(stream);
  session_test::MemorySource once(stream);
  session_test::MemorySource inSteps(looped);
  const ParseResult one = Parsed(once, false);
  const ParseResult all = Parsed(inSteps, false);
  if (FAILED(one.opened)) {
    EXPECT_EQ(all.opened, one.opened);
    return;
  }
  ASSERT_EQ(all.ended, S_FALSE);
  const auto copies = static_cast<int64_t>(looped.size() / stream.size());
  std::map<int32_t, int64_t> kinds = one.countOfKind;
  kinds.insert(all.countOfKind.begin(), all.countOfKind.end());
  for (const auto& [kind, unused] : kinds) {
    const int64_t expected = copies * (one.countOfKind.contains(kind) ? one.countOfKind.at(kind) : 0);
    const int64_t got = all.countOfKind.contains(kind) ? all.countOfKind.at(kind) : 0;
    EXPECT_EQ(got, expected) << "kind " << kind << " in " << copies << " copies";
  }
}

INSTANTIATE_TEST_SUITE_P(Streams, ReadBoundaries, testing::ValuesIn(SessionSeeds()), SeedName);

}  // namespace
