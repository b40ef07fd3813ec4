// The analysis session: which files it opens and refuses, how its read
// steps hand the file to the processor (offsets, skips, compaction, the end
// of the input), and how a parse ends on bad input or a failing source.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "analyser/model/analysis_session.h"
#include "analyser/model/element_kind.h"
#include "analyser/model/elementary_consumers.h"
#include "analyser/model/tests/session_doubles.h"
#include "analyser/model/ves_elements.h"
#include "spl/parser_processor.h"
#include "spl/ves/ves_parser.h"
#include "spl/ves/ves_parser_consumer.h"
#include "spl/ves/ves_stream.h"
#include "tests/support/bit_writer.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_data.h"

namespace {

using namespace session_test;
using Kind = CAnalysisSession::StreamKind;

// Expectations are written in these two sizes, but several file lengths are plain numbers that fit
// them: the 1'500'000-byte file below, for instance, has to be longer than one chunk and no longer
// than two.
constexpr uint32_t kChunk = CAnalysisSession::ReadChunkSize;
constexpr uint32_t kCapacity = CAnalysisSession::SessionBufferCapacity;

// ---------------------------------------------------------------- opening files

struct OpenCase {
  const char* name;
  const char* file;  // in testdata/; "" for a folder, "missing" for no file
  HRESULT expected;
  Kind kind;
};

// Opens the file as the shell does: the file source first, then the session.
HRESULT OpenPath(const std::string& path, CFileInputSource& source, CAnalysisSession& session, CElementStore& store) {
  // A source that fails to open gives its own code and leaves the session untouched, so whatever
  // the session had open stays open.
  const HRESULT hr = source.Open(path);
  if (FAILED(hr)) return hr;
  return session.Open(&source, &store);
}

class SessionOpen : public testing::TestWithParam<OpenCase> {};

TEST_P(SessionOpen, AcceptsTheStreamsItAnalysesAndRefusesTheRest) {
  const OpenCase& c = GetParam();
  test_support::TempDir dir;
  // For the "" and "missing" rows this path is replaced below: the folder is the fresh temporary
  // directory itself, and missing.m2v is not created in it, so neither row depends on testdata.
  std::string path = test_support::TestDataPath(c.file);
  if (std::string(c.file).empty()) path = dir.Path();
  if (std::string(c.file) == "missing") path = dir.File("missing.m2v");
  CFileInputSource source;
  CAnalysisSession session;
  CElementStore store;
  EXPECT_EQ(OpenPath(path, source, session, store), c.expected);
  EXPECT_EQ(session.IsOpen(), c.expected == S_OK);
  EXPECT_EQ(session.GetStreamKind(), c.kind);
  EXPECT_EQ(store.Count(), 0) << "opening makes no element";
}

// The prefix names the suite Files/SessionOpen, which keeps it apart from the plain
// TEST(SessionOpen, ...) cases below: they use another fixture class, which GoogleTest does not
// allow within one suite. The row names become test-name suffixes, so they must be unique and hold
// no spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(
    Files, SessionOpen,
    testing::Values(OpenCase{"Mpeg2Video", "ves_mpeg2.m2v", S_OK, Kind::kStreamVideo},
                    OpenCase{"Mpeg2Video422", "ves_mpeg2_422.m2v", S_OK, Kind::kStreamVideo},
                    OpenCase{"Mpeg1Video", "ves_mpeg1.m1v", S_OK, Kind::kStreamVideo},
                    OpenCase{"Adts", "a_aac.aac", S_OK, Kind::kStreamAAC},
                    OpenCase{"H264", "es_h264.264", S_OK, Kind::kStreamH264},
                    OpenCase{"Mpeg4Visual", "es_mpeg4.m4v", S_OK, Kind::kStreamMPEG4},
                    OpenCase{"Ac3", "a_ac3.ac3", VFW_E_UNSUPPORTED_STREAM, Kind::kStreamNone},
                    OpenCase{"Mp2", "a_mp2.mp2", VFW_E_UNSUPPORTED_STREAM, Kind::kStreamNone},
                    OpenCase{"Mp2LowSamplingRate", "a_mp2_lowrate.mp2", VFW_E_UNSUPPORTED_STREAM, Kind::kStreamNone},
                    // Variable bit rate fails the strict chain: not refused as MPEG audio, and nothing else.
                    OpenCase{"Mp3VariableBitRate", "a_mp3.mp3", E_FAIL, Kind::kStreamNone},
                    OpenCase{"Avi", "refuse.avi", VFW_E_UNSUPPORTED_STREAM, Kind::kStreamNone},
                    // Matroska carrying MPEG-2 video: the video probe would accept it.
                    OpenCase{"MatroskaWithMpegVideo", "refuse.mkv", VFW_E_UNSUPPORTED_STREAM, Kind::kStreamNone},
                    OpenCase{"Mp4", "refuse.mp4", VFW_E_UNSUPPORTED_STREAM, Kind::kStreamNone},
                    OpenCase{"Asf", "refuse.asf", VFW_E_UNSUPPORTED_STREAM, Kind::kStreamNone},
                    OpenCase{"Ogg", "refuse.ogg", VFW_E_UNSUPPORTED_STREAM, Kind::kStreamNone},
                    OpenCase{"RandomBytes", "refuse_random.bin", E_FAIL, Kind::kStreamNone},
                    OpenCase{"EmptyFile", "refuse_empty.bin", E_FAIL, Kind::kStreamNone},
                    OpenCase{"MissingFile", "missing", HRESULT(0x80070002), Kind::kStreamNone},
                    OpenCase{"Folder", "", HRESULT(0x80070005), Kind::kStreamNone}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SessionOpen, RefusesAShortMp4OnlyOnceSixteenBytesAreThere) {
  // The length is given because the text holds zero bytes, at which a plain C string would end.
  // The literal is split after \x10 because the escape would otherwise take the f of ftyp as one
  // more hex digit.
  const std::string box("\0\0\0\x10" "ftypisom\0\0\0\0", 16);
  for (size_t size : {size_t(10), size_t(16)}) {
    MemorySource source(std::vector<uint8_t>(box.begin(), box.begin() + static_cast<std::ptrdiff_t>(size)));
    CAnalysisSession session;
    CElementStore store;
    // Too short for the container test, ten bytes are still nothing any probe accepts.
    EXPECT_EQ(session.Open(&source, &store), size == 16 ? VFW_E_UNSUPPORTED_STREAM : E_FAIL) << size;
  }
}

TEST(SessionOpen, NamesTheStreamKindUntilClosed) {
  CFileInputSource source;
  CAnalysisSession session;
  CElementStore store;
  EXPECT_STREQ(session.GetStreamTypeName(), "Unknown");
  ASSERT_EQ(OpenPath(test_support::TestDataPath("ves_mpeg2.m2v"), source, session, store), S_OK);
  EXPECT_STREQ(session.GetStreamTypeName(), "Video");
  session.Close();
  EXPECT_STREQ(session.GetStreamTypeName(), "Unknown");
  EXPECT_FALSE(session.IsOpen());
  EXPECT_EQ(session.ReadStep(), E_UNEXPECTED) << "a closed session has nothing to step";
}

TEST(SessionOpen, AnAdtsFileIsNamedUnknownAndParsesToItsEnd) {
  CFileInputSource source;
  CAnalysisSession session;
  CElementStore store;
  const std::string path = test_support::TestDataPath("a_aac.aac");
  ASSERT_EQ(OpenPath(path, source, session, store), S_OK);
  // The Adts row above shows the kind is kStreamAAC, yet the name is the one a closed session
  // gives, so the name cannot tell whether a session is open.
  EXPECT_STREQ(session.GetStreamTypeName(), "Unknown");
  // S_FALSE is the end of the input; S_OK would mean that Parse stopped with input left, as it
  // does on a stop request.
  EXPECT_EQ(session.Parse({}), S_FALSE);
  EXPECT_EQ(session.BytesParsed(), static_cast<int64_t>(std::filesystem::file_size(path)));
}

// An MPEG-4 visual or VC-1 stream opens and parses to its end, each picture
// an element.
TEST(SessionOpen, Mpeg4AndVc1StreamsOpenAndParseToTheirEnd) {
  // VC-1 codes each dimension as half its size less one, so 352 × 288 is written as 175 and 143: 2
  // × (175 + 1) = 352 and 2 × (143 + 1) = 288.
  test_support::BitWriter vc1;
  // Sequence layer: advanced profile, level 2, 4:2:0, 352 × 288, no display or HRD parameters.
  vc1.StartCode(0x0F).Bits(3, 2).Bits(2, 3).Bits(1, 2).Bits(7, 3).Bits(31, 5).Bit(false).Bits(175, 12).Bits(143, 12);
  vc1.Bits(0, 4).Bit(true).Bits(0, 3).Trailing();
  // Entry point: closed, no tools, no coded size.
  vc1.StartCode(0x0E).Bit(false).Bit(true).Bits(0, 11).Bits(0, 3).Trailing();
  // Progressive I pictures: PTYPE 110, PQINDEX 5, HALFQP, raw ACPRED, the AC and DC tables.
  for (int i = 0; i < 3; ++i) {
    vc1.StartCode(0x0D).Bits(0b110, 3).Bits(5, 5).Bit(false).Bits(0, 5).Bits(0, 3).Trailing();
    // Filler for the picture's body: a run of 0x55 cannot form the 00 00 01 of a start code, so no
    // unit begins inside it.
    vc1.Bytes(std::vector<uint8_t>(100, 0x55));
  }
  // The last two values of a row are the element kind of a picture and how many the stream holds;
  // the 3 must follow the loop above, the 50 the fixture.
  const std::tuple<Kind, std::vector<uint8_t>, int32_t, int64_t> files[] = {
      {Kind::kStreamMPEG4, test_support::ReadTestData("es_mpeg4.m4v"), kKindMPEG4VidObjPlane, 50},
      {Kind::kStreamVC1, vc1.Data(), kKindVC1PictureLayer, 3}};
  for (const auto& [kind, bytes, pictureKind, pictures] : files) {
    MemorySource source(bytes);
    CAnalysisSession session;
    CElementStore store;
    ASSERT_EQ(session.Open(&source, &store), S_OK);
    EXPECT_EQ(session.GetStreamKind(), kind);
    EXPECT_STREQ(session.GetStreamTypeName(), kind == Kind::kStreamVC1 ? "VC1" : "MPEG4");
    EXPECT_EQ(session.Parse({}), S_FALSE);
    EXPECT_EQ(session.BytesParsed(), static_cast<int64_t>(bytes.size()));
    int64_t found = 0;
    // Each match adds 1 and anything else 0, so the headers between the pictures are not counted.
    for (int64_t i = 0; i < store.Count(); ++i) found += store.GetKind(i) == pictureKind;
    EXPECT_EQ(found, pictures);
  }
}

TEST(SessionOpen, AFailedOpenClosesWhatTheSessionHadOpen) {
  CFileInputSource video, avi;
  CAnalysisSession session;
  CElementStore store;
  ASSERT_EQ(OpenPath(test_support::TestDataPath("ves_mpeg2.m2v"), video, session, store), S_OK);
  // The AVI file itself opens, so OpenPath goes on to session.Open, and it is that refused call
  // that closes the video session.
  EXPECT_EQ(OpenPath(test_support::TestDataPath("refuse.avi"), avi, session, store), VFW_E_UNSUPPORTED_STREAM);
  EXPECT_FALSE(session.IsOpen());
  EXPECT_EQ(session.GetStreamKind(), Kind::kStreamNone);
  EXPECT_EQ(session.GetProcessor(), nullptr);
}

// ---------------------------------------------------------------- read steps

class SessionSteps : public testing::Test {
 protected:
  void SetUp() override { OnScriptedStart(nullptr); }
  // The hook is set through a free function and is not tied to this fixture, so it is cleared on
  // both sides of a test to keep one test's script out of the next.
  void TearDown() override { OnScriptedStart(nullptr); }

  // Opens `size` bytes with the scripted elementary-stream row.
  void OpenScripted(size_t size, std::function<Take(size_t, uint32_t)> script = {}) {
    source_ = std::make_unique<MemorySource>(std::vector<uint8_t>(size, 0x5A));
    // Set before Open, because the scripted processor is made while the session opens. Without a
    // script the processor keeps its default, which takes each chunk whole.
    OnScriptedStart([script](ScriptedProcessor& p) {
      if (script) p.script = script;
    });
    session_ = std::make_unique<CAnalysisSession>(ScriptedElementaryOrder());
    ASSERT_EQ(session_->Open(source_.get(), &store_), S_OK);
    processor_ = LastScripted();
    // Drops whatever opening the session fed the processor, so calls[0] is the call of the first
    // ReadStep.
    processor_->calls.clear();
  }

  // Declared before session_ and so destroyed after it, since the session is given a raw pointer
  // to the source.
  std::unique_ptr<MemorySource> source_;
  std::unique_ptr<CAnalysisSession> session_;
  CElementStore store_;
  // Not owned; null until OpenScripted has run.
  ScriptedProcessor* processor_ = nullptr;
};

TEST_F(SessionSteps, PassesTheFileOffsetOfTheFirstUnreadByte) {
  // The first call takes 1'000'000 bytes and leaves kChunk - 1'000'000. The second step reads one
  // more chunk behind those, so its call starts at file offset 1'000'000; it takes everything,
  // which brings the count to two chunks.
  OpenScripted(3'000'000, [](size_t call, uint32_t size) { return Take{call == 0 ? 1'000'000u : size}; });
  ASSERT_EQ(session_->ReadStep(), S_OK);
  ASSERT_EQ(session_->ReadStep(), S_OK);
  ASSERT_EQ(processor_->calls.size(), 2u);
  EXPECT_EQ(processor_->calls[0].offset, 0);
  EXPECT_EQ(processor_->calls[0].size, kChunk);
  EXPECT_EQ(processor_->calls[1].offset, 1'000'000);
  EXPECT_EQ(processor_->calls[1].size, kChunk - 1'000'000 + kChunk) << "the unconsumed bytes come again";
  EXPECT_EQ(session_->BytesParsed(), 2 * int64_t{kChunk});
}

TEST_F(SessionSteps, SkipsThePendingBytesOfAUnitBeyondTheBuffer) {
  // The second number of Take is how much of the unit lies beyond the buffer. The session counts
  // those bytes as parsed without handing them over, so the next call starts at kChunk + 500'000.
  OpenScripted(3'000'000, [](size_t call, uint32_t size) {
    return call == 0 ? Take{size, 500'000} : Take{size};
  });
  ASSERT_EQ(session_->ReadStep(), S_OK);
  EXPECT_EQ(session_->BytesParsed(), int64_t{kChunk} + 500'000);
  ASSERT_EQ(session_->ReadStep(), S_OK);
  EXPECT_EQ(processor_->calls[1].offset, int64_t{kChunk} + 500'000);
  EXPECT_EQ(processor_->calls[1].size, kChunk) << "the buffer was dropped";
}

TEST_F(SessionSteps, EndsWithProcessLastOverEverythingLeft) {
  // The first call leaves 100 bytes, so the second starts at kChunk - 100. Its read reaches the
  // end of the file, which makes it the last call, over the 100 old bytes and the 1'500'000 -
  // kChunk new ones.
  OpenScripted(1'500'000, [](size_t, uint32_t size) { return Take{size - 100}; });
  EXPECT_EQ(session_->ReadStep(), S_OK);
  EXPECT_EQ(session_->ReadStep(), S_FALSE);
  ASSERT_EQ(processor_->calls.size(), 2u);
  const ProcessCall last = processor_->calls[1];
  EXPECT_TRUE(last.last);
  EXPECT_EQ(last.offset, int64_t{kChunk} - 100);
  EXPECT_EQ(last.size, 1'500'000u - kChunk + 100);
  EXPECT_EQ(session_->BytesParsed(), 1'500'000);
  EXPECT_EQ(session_->ReadStep(), S_FALSE) << "the end is reported again";
  EXPECT_EQ(processor_->calls.size(), 2u) << "but not parsed again";
}

TEST_F(SessionSteps, CompactsOnlyWhenLessThanAnEighthIsFree) {
  // Holding back 900,000 bytes each step fills the buffer until the free
  // space drops under 562,500 bytes; then the data moves to the front and
  // offsets still count from the file's start.
  OpenScripted(20'000'000, [](size_t, uint32_t size) { return Take{size > 900'000 ? size - 900'000 : 0}; });
  // File offset at which the next call must start: the first byte the previous call did not take,
  // whether or not the session moved the data in between.
  int64_t expected = 0;
  // Twelve steps read at most twelve chunks, which is less than the file's 20'000'000 bytes, so no
  // step meets the end and each must answer S_OK.
  for (int step = 0; step < 12; ++step) {
    ASSERT_EQ(session_->ReadStep(), S_OK) << step;
    // After the first step a call holds the 900'000 bytes left over plus a new read. As the data
    // moves once less than an eighth is free, that read has room for at least 562'500 bytes, so
    // the call has 1'462'500 or more.
    const ProcessCall call = processor_->calls.back();
    EXPECT_EQ(call.offset, expected) << step;
    // Without compaction the reads would dwindle to nothing.
    EXPECT_GE(call.size, step == 0 ? kChunk : 900'000 + kCapacity / 8) << step;
    // A call of 2'000'000 bytes, for example, takes 1'100'000, so the next one starts that much
    // further on.
    expected = call.offset + (call.size > 900'000 ? call.size - 900'000 : 0);
  }
  EXPECT_EQ(session_->BytesParsed(), expected);
}

TEST_F(SessionSteps, ASmallLeftoverMovesToTheFrontSoEveryReadReusesIt) {
  // A unit's tail held back at each step, as the elementary-stream
  // parsers do: every step parses from the buffer's first byte.
  OpenScripted(20'000'000, [](size_t, uint32_t size) { return Take{size - CAnalysisSession::SmallLeftover}; });
  int64_t expected = 0;
  for (int step = 0; step < 12; ++step) {
    ASSERT_EQ(session_->ReadStep(), S_OK) << step;
    const ProcessCall call = processor_->calls.back();
    EXPECT_EQ(call.offset, expected) << step;
    // The offset would be right with or without a move; the same data pointer at each step is what
    // shows that the leftover went to the front of the buffer and the new read was placed behind
    // it.
    EXPECT_EQ(call.data, processor_->calls.front().data) << step;
    expected = call.offset + call.size - CAnalysisSession::SmallLeftover;
  }
}

TEST_F(SessionSteps, AFullBufferTheParserTakesNothingFromEndsTheParse) {
  OpenScripted(20'000'000, [](size_t, uint32_t) { return Take{0}; });
  HRESULT hr = S_OK;
  // The limit of 100 steps turns a session that went on answering S_OK into a failed check instead
  // of an endless loop.
  int steps = 0;
  while (hr == S_OK && steps < 100) hr = session_->ReadStep(), ++steps;
  EXPECT_EQ(hr, CAnalysisSession::kUnitTooLarge);
  // Nothing is taken, so each step adds a chunk until the last one fills what room is left. The
  // division therefore rounds up: a buffer of three and a half chunks would be full after four
  // steps.
  EXPECT_EQ(steps, int((kCapacity + kChunk - 1) / kChunk)) << "ends as soon as the buffer is full";
  EXPECT_EQ(session_->ReadStep(), CAnalysisSession::kUnitTooLarge) << "and stays ended";
}

TEST_F(SessionSteps, AReadErrorIsAFailureNotTheEnd) {
  OpenScripted(5'000'000);
  // Counted from the reads that Open has already made, so it is the third step that fails, however
  // many reads the probes needed.
  source_->failOnRead = source_->reads + 3;
  EXPECT_EQ(session_->ReadStep(), S_OK);
  EXPECT_EQ(session_->ReadStep(), S_OK);
  EXPECT_EQ(session_->ReadStep(), HRESULT_FROM_WIN32(ERROR_CANTREAD));
  // Unlike kUnitTooLarge, a read error does not end the session: only that one read fails, and the
  // parse then reaches the end with no byte lost.
  EXPECT_EQ(session_->Parse({}), S_FALSE) << "a later step goes on where the failed one was";
  EXPECT_EQ(session_->BytesParsed(), 5'000'000);
}

TEST_F(SessionSteps, SeekRefusesNegativePositionsAndChangesNothing) {
  OpenScripted(3'000'000);
  ASSERT_EQ(session_->ReadStep(), S_OK);
  // Compared with the count at this point rather than with zero, so resets made while the session
  // opened do not matter.
  const int resets = processor_->resets;
  EXPECT_EQ(session_->Seek(-1), E_INVALIDARG);
  EXPECT_EQ(processor_->resets, resets);
  ASSERT_EQ(session_->ReadStep(), S_OK);
  // The processor took the first chunk whole, so the next call starts at kChunk only if the
  // refused seek left the position alone.
  EXPECT_EQ(processor_->calls.back().offset, int64_t{kChunk});
}

TEST_F(SessionSteps, SeekResetsTheProcessorAndContinuesThere) {
  OpenScripted(3'000'000);
  // The parse runs to its end first, so the seek has to undo the ended state as well as move the
  // position.
  ASSERT_EQ(session_->Parse({}), S_FALSE);
  const int resets = processor_->resets;
  EXPECT_EQ(session_->Seek(2'000'000), S_OK);
  EXPECT_EQ(processor_->resets, resets + 1);
  EXPECT_EQ(session_->BytesParsed(), 2'000'000);
  // An ended session answers S_FALSE too without parsing anything, so the offset and size checked
  // below are what prove that the bytes were handed over.
  EXPECT_EQ(session_->ReadStep(), S_FALSE) << "the last million bytes";
  EXPECT_EQ(processor_->calls.back().offset, 2'000'000);
  EXPECT_EQ(processor_->calls.back().size, 1'000'000u);
}

TEST_F(SessionSteps, ParseStopsBeforeTheNextStepWhenAsked) {
  OpenScripted(20'000'000);
  std::stop_source stop;
  stop.request_stop();
  // The stop request is looked at before the first step, so the processor gets no call, and S_OK
  // rather than S_FALSE says that input is left.
  EXPECT_EQ(session_->Parse(stop.get_token()), S_OK);
  EXPECT_TRUE(processor_->calls.empty());
}

// ---------------------------------------------------------------- pre-scans

class SessionPrescan : public testing::Test {
 protected:
  void SetUp() override { OnScriptedStart(nullptr); }
  // One setup below captures the fixture's this pointer, so the hook must be gone before the
  // fixture is.
  void TearDown() override { OnScriptedStart(nullptr); }

  // Returns the session's code instead of asserting S_OK as OpenScripted does, because some of the
  // tests expect the opening to fail. The source is set before the hook, so a setup may use
  // source_.
  HRESULT Open(size_t size, std::function<void(ScriptedProcessor&)> setup, std::stop_token stop = {}) {
    source_ = std::make_unique<MemorySource>(std::vector<uint8_t>(size, 0));
    OnScriptedStart(std::move(setup));
    return session_.Open(source_.get(), &store_, stop);
  }

  std::unique_ptr<MemorySource> source_;
  CAnalysisSession session_{ScriptedMultiplexOrder()};
  CElementStore store_;
};

TEST_F(SessionPrescan, StopsAtTheLimitWhenStreamsAreListedButNeverSent) {
  ASSERT_EQ(Open(64'000'000, [](ScriptedProcessor&) {}), S_OK);
  // The scan reads whole chunks, so it may pass the limit by up to one. The file has to be longer
  // than that sum, or its end would stop the scan instead.
  EXPECT_LE(source_->furthestRead, CAnalysisSession::PrescanLimit + kChunk);
  EXPECT_EQ(LastScripted()->settled, 1);
  EXPECT_EQ(session_.BytesParsed(), 0) << "rewound for the parse";
}

TEST_F(SessionPrescan, StopsOnceEveryStreamIsFound) {
  ASSERT_EQ(Open(64'000'000, [](ScriptedProcessor& p) { p.completeAfterCalls = 2; }), S_OK);
  // The second call completes the streams, so no third chunk is read; the mark covers the whole
  // opening, so the probes read no further either.
  EXPECT_EQ(source_->furthestRead, 2 * int64_t{kChunk});
}

TEST_F(SessionPrescan, RefusesAMultiplexWithoutStreams) {
  // The row's probe accepts the file as in the tests above; the refusal comes from the scan, which
  // ends without a stream.
  EXPECT_EQ(Open(3'000'000, [](ScriptedProcessor& p) { p.found = false; }), VFW_E_UNSUPPORTED_STREAM);
  EXPECT_FALSE(session_.IsOpen());
}

TEST_F(SessionPrescan, EndsWhenStopIsRequested) {
  std::stop_source stop;
  stop.request_stop();
  // A stopped Parse answers S_OK and can go on later, but a stopped opening fails.
  EXPECT_EQ(Open(64'000'000, [](ScriptedProcessor&) {}, stop.get_token()), E_ABORT);
}

TEST_F(SessionPrescan, PassesOnAReadError) {
  // The count is absolute here, so it includes reads made before the processor existed; the error
  // must come out of Open unchanged, not as a refused format.
  EXPECT_EQ(Open(64'000'000, [this](ScriptedProcessor&) { source_->failOnRead = 3; }),
            HRESULT_FROM_WIN32(ERROR_CANTREAD));
}

// ---------------------------------------------------------------- parsing real files

TEST(SessionParse, MakesElementsOnlyOnceOpenAndEndsAtTheFileSize) {
  CFileInputSource source;
  CAnalysisSession session;
  CElementStore store;
  ASSERT_EQ(OpenPath(test_support::TestDataPath("ves_mpeg2.m2v"), source, session, store), S_OK);
  // The consumers hear of units while the session probes, but MakesElements holds them back until
  // it is open; otherwise units met then would be listed again when the parse starts from the
  // first byte.
  EXPECT_EQ(store.Count(), 0);
  EXPECT_EQ(session.Parse({}), S_FALSE);
  EXPECT_GT(store.Count(), 0);
  EXPECT_EQ(session.BytesParsed(), source.GetSize());
  EXPECT_EQ(ProgressPerMille(session.BytesParsed(), source.GetSize()), 1000);
}

// A file cut short while it is parsed: the parse fails once it reaches the
// new end, yet keeps every element of the bytes that were still there.
TEST(SessionParse, AFileThatShrinksWhileParsedEndsAsAFailureWithWhatWasRead) {
  test_support::TempDir dir;
  const std::string path = dir.File("shrinking.ts");
  // Works on a copy because the file is cut below and the fixture must stay whole.
  std::filesystem::copy_file(test_support::TestDataPath("ts_mpeg2_mp2.ts"), path);
  // 131,600 bytes: 700 whole transport packets of 188 bytes, so the cut tears no packet.
  const int64_t cut = 188 * 700;

  CFileInputSource cutSource;
  CAnalysisSession cutSession;
  CElementStore cutStore;
  CFileInputSource source;
  CAnalysisSession session;
  CElementStore store;
  ASSERT_EQ(OpenPath(path, source, session, store), S_OK);
  ASSERT_GT(source.GetSize(), cut);
  // Cut after opening, so the session still expects the old size and its reads run dry before it.
  std::filesystem::resize_file(path, static_cast<uintmax_t>(cut));

  EXPECT_EQ(session.Parse({}), CAnalysisSession::kInputEndedEarly);
  EXPECT_EQ(session.BytesParsed(), cut);
  EXPECT_EQ(session.ReadStep(), CAnalysisSession::kInputEndedEarly) << "the failure is reported again";
  // The elements are those of the shorter file parsed whole.
  ASSERT_EQ(OpenPath(path, cutSource, cutSession, cutStore), S_OK);
  EXPECT_EQ(cutSession.Parse({}), S_FALSE);
  // Keeps the comparison below from passing on two empty stores.
  EXPECT_GT(store.Count(), 0);
  EXPECT_EQ(store.Count(), cutStore.Count());
}

// A container's consumer hands the stream it carries to the elementary
// consumers; here the carried stream is the processor's own.
using VesProcessor = SPL::ParserProcessor<SPL_VES::VESParser, SPL_VES::VESParserConsumer, SPL_VES::VESStream>;

// A template parameter rather than an argument, because a FormatRow takes a plain function
// pointer: each value gives a function of its own with the signature the row needs.
template <bool kSystemStream>
HRESULT StartCarriedVideo(CAnalysisSession& session, int32_t) {
  auto processor = std::make_unique<VesProcessor>();
  // Attached while the local pointer still owns the processor; moving it into the session below
  // leaves that pointer null.
  if (!AttachElementaryConsumer(session, &processor->GetStream(), kSystemStream)) return E_FAIL;
  session.SetProcessor(std::move(processor));
  return S_OK;
}

// Matches any input, so the single row of each order below is chosen although the file is bare
// video.
bool AcceptAnything(const uint8_t*, uint32_t, int32_t*) { return true; }

TEST(SessionParse, ContainerStreamsCarryingVideoGetTheVideoConsumer) {
  // Static, so the rows outlive the sessions that are given a span over them.
  static const FormatRow kProgram[] = {{"program", Kind::kStreamProgram, &AcceptAnything, &StartCarriedVideo<false>, nullptr}};
  static const FormatRow kSystem[] = {{"system", Kind::kStreamSystem, &AcceptAnything, &StartCarriedVideo<true>, nullptr}};
  for (std::span<const FormatRow> order : {std::span<const FormatRow>(kProgram), std::span<const FormatRow>(kSystem)}) {
    CFileInputSource source;
    CAnalysisSession session(order);
    CElementStore store;
    ASSERT_EQ(OpenPath(test_support::TestDataPath("ves_mpeg2.m2v"), source, session, store), S_OK) << order[0].name;
    EXPECT_EQ(session.Parse({}), S_FALSE);
    // A sequence header as the first element shows that the video consumer was attached, with the
    // flag either way.
    EXPECT_EQ(store.GetKind(0), kKindVESSeqHdr) << order[0].name;
  }
  // A stream of the bare base class is none that has a consumer, so the answer is null, the same
  // as for a null pointer.
  SPL::BaseStream notVideo;
  CAnalysisSession session;
  EXPECT_EQ(AttachElementaryConsumer(session, &notVideo, false), nullptr);
  EXPECT_EQ(AttachElementaryConsumer(session, nullptr, false), nullptr);
}

// The shell's worker appends while the user-interface thread reads and
// describes the same elements.
TEST(SessionParse, AWorkerParsesWhileAnotherThreadDescribes) {
  test_support::TempDir dir;
  const std::vector<uint8_t> fixture = test_support::ReadTestData("ves_mpeg2.m2v");
  const std::string path = dir.File("looped.m2v");
  {
    std::ofstream out(path, std::ios::binary);
    // Joins 24 copies of the fixture into one stream, so the parse lasts long enough to overlap
    // with the describing loop.
    for (int i = 0; i < 24; ++i) out.write(reinterpret_cast<const char*>(fixture.data()), std::streamsize(fixture.size()));
  }
  CFileInputSource source;
  CAnalysisSession session;
  CElementStore store;
  ASSERT_EQ(OpenPath(path, source, session, store), S_OK);

  // Needs no atomic: the worker writes it, and this thread reads it after join.
  HRESULT result = S_OK;
  std::atomic<bool> done{false};
  std::jthread worker([&](std::stop_token stop) {
    result = session.Parse(stop);
    done = true;
  });
  int64_t described = 0;
  // One more pass after the worker ends, so a fast parse still gets described.
  for (bool finished = false; !finished;) {
    // Read before the pass, not after it: when it is true here the store is complete, and the pass
    // that follows still describes its end.
    finished = done;
    const int64_t n = store.Count();
    // Looks at the newest 40 elements, those closest to where the worker is appending; the clamp
    // to 0 covers a store that holds fewer.
    for (int64_t i = std::max<int64_t>(0, n - 40); i < n; ++i) {
      CTextBlock block;
      store.DescribeOpen(i, &block);
      // Counts only descriptions of more than one line, so a bare title line does not satisfy the
      // check at the end.
      described += block.LineCount() > 1;
      (void)ProgressPerMille(session.BytesParsed(), source.GetSize());
    }
  }
  worker.join();
  EXPECT_EQ(result, S_FALSE);
  EXPECT_GT(described, 0);
  // Positions must rise strictly, across the joins between copies too, so a unit listed twice or
  // out of order fails.
  for (int64_t i = 1; i < store.Count(); ++i)
    ASSERT_LT(store.GetElement(i - 1)->Position(), store.GetElement(i)->Position()) << i;
}

// ---------------------------------------------------------------- progress

struct ProgressCase {
  int64_t parsed;
  int64_t size;
  int expected;
};

class Progress : public testing::TestWithParam<ProgressCase> {};

TEST_P(Progress, IsPerMilleOfTheFileClampedAndNeverDividesByZero) {
  EXPECT_EQ(ProgressPerMille(GetParam().parsed, GetParam().size), GetParam().expected);
}

// A size of 0 gives 0 whatever was parsed, 5000 of 1000 is held at 1000 and -5 at 0. In the last
// row, multiplying by 1000 before dividing would overflow 64 bits; INT64_MAX / 2 is rounded down,
// so the share is just under a half and gives 499, not 500.
INSTANTIATE_TEST_SUITE_P(Cases, Progress,
                         testing::Values(ProgressCase{0, 0, 0}, ProgressCase{500, 0, 0}, ProgressCase{0, 1000, 0},
                                         ProgressCase{999, 1000, 999}, ProgressCase{1000, 1000, 1000},
                                         ProgressCase{5000, 1000, 1000}, ProgressCase{-5, 1000, 0},
                                         ProgressCase{INT64_MAX / 2, INT64_MAX, 499}));

}  // namespace
