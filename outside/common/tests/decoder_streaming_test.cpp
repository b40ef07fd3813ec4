// The decoders while streaming: seeking through them flushes what is under
// way, a new picture size changes the output type, Stop never waits on a
// held sink, and damaged input of every kind ends in end of stream.

#include <gtest/gtest.h>

#include "decoderrecords/avc_records.h"
#include "decoderrecords/mpeg2_records.h"
#include "moduleconfig/interfaces.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>

#include "outside/caldrith/caldrith_filter.h"
#include "outside/common/tests/decoder_chain.h"
#include "outside/common/tests/decoder_test_support.h"
#include "outside/ostrevin/ostrevin_filter.h"
#include "platform/com/module_loader.h"
#include "platform/dshow/allocator.h"
#include "tests/dshow/stub_graph.h"
#include "tests/support/test_data.h"

namespace {

using namespace outside_test;
using outside::VideoCodec;

constexpr int64_t kFrame = 400000;

// The caller gives the size, because after a change of size the chain reports only the latest one,
// which would split the planes of earlier pictures wrongly.
std::string Md5Of(const dshow_test::CapturedSample& s, int width, int height) {
  std::vector<uint8_t> bytes(s.bytes.begin(), s.bytes.begin() + s.actual);
  bytes = Yv12AsI420(bytes, width, height);
  return Md5Hex(bytes.data(), bytes.size());
}

// Packets that start a closed GOP: the key packets of the oracle.
std::vector<size_t> KeyPackets(const std::string& file) {
  std::vector<size_t> keys;
  const auto rows = test_support::ReadCsv(file + ".packets.csv");
  const auto flags = test_support::CsvColumn(rows, "flags");
  // The index counts each row, while PacketSamples numbers video packets alone, so the two agree
  // for files that hold nothing but video.
  for (size_t i = 0; i < flags.size(); ++i)
    if (!flags[i].empty() && flags[i][0] == 'K') keys.push_back(i);
  return keys;
}

TEST(DecoderSeeking, SeekPassesThroughAndRestartsCleanAtTheTarget) {
  const std::string file = "ves_mpeg2_closed_gop.m2v";
  DecoderChain chain(InputTypeFor(file, VideoCodec::Mpeg2, kFrame), false, PacketSamples(file, kFrame));
  ASSERT_EQ(chain.connected, S_OK);
  // The first run goes to the end of the stream and leaves the chain running, so the seeks below
  // act on a live graph and have to start the stream again.
  ASSERT_TRUE(chain.PlayToEnd());
  ComPtr<IMediaSeeking> seeking;
  ASSERT_EQ(chain.decoder->Output()->QueryInterface(IID_IMediaSeeking, seeking.ReleaseAndGetVoidAddress()), S_OK);

  const std::vector<std::string> all = FrameMd5(file + ".framemd5");
  const std::vector<size_t> units = UnitOfEachPicture(file);
  const std::vector<size_t> keys = KeyPackets(file);
  ASSERT_GE(keys.size(), 3u);
  // Each target lies before the one just played, so every seek goes backwards, the last one to the
  // very start.
  for (size_t target : {keys[2], keys[1], size_t(0)}) {
    SCOPED_TRACE(target);
    // The sink must be emptied before the seek and not after it: new pictures can arrive as soon
    // as the source restarts, and old ones would be compared with them.
    chain.sink->Clear();
    // The start time of the target packet, so packet 12 is sought at 4800000.
    LONGLONG position = LONGLONG(target) * kFrame;
    ASSERT_EQ(seeking->SetPositions(&position, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning), S_OK);
    ASSERT_TRUE(chain.sink->WaitForEndOfStream(20000));
    std::vector<std::string> expected;
    std::vector<int64_t> times;
    // This selection is right only because the file has closed GOPs: no picture from the target
    // onwards needs one from before it.
    for (size_t i = 0; i < all.size(); ++i)
      if (units[i] >= target) {
        expected.push_back(all[i]);
        // Times count from the seek target. After a seek to packet 12, the picture carried by
        // packet 14 starts at 800000.
        times.push_back(int64_t(units[i] - target) * kFrame);
      }
    const auto got = chain.sink->Samples();
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(Md5Of(got[i], chain.Width(), chain.Height()), expected[i]) << i;
      EXPECT_EQ(got[i].start, times[i]) << i;
    }
  }
}

// Two H.264 streams of different sizes one after the other: the output
// type follows, carried by the first sample of the new size.
TEST(DecoderSizeChange, OutputTypeFollowsANewPictureSize) {
  const std::string small = "es_h264_pyramid.264", large = "es_h264.264";
  auto samples = PacketSamples(small, kFrame);
  // The second stream keeps its own times, which begin again at zero, so time jumps back at the
  // join. This test therefore compares contents and types but no times.
  for (auto& s : PacketSamples(large, kFrame)) samples.push_back(std::move(s));
  DecoderChain chain(InputTypeFor(small, VideoCodec::H264, kFrame), true, std::move(samples));
  ASSERT_EQ(chain.connected, S_OK);
  ASSERT_EQ(chain.Width(), 176);
  ASSERT_TRUE(chain.PlayToEnd());

  const std::vector<std::string> smallMd5 = FrameMd5(small + ".framemd5");
  const std::vector<std::string> largeMd5 = FrameMd5(large + ".framemd5");
  const auto got = chain.sink->Samples();
  ASSERT_EQ(got.size(), smallMd5.size() + largeMd5.size());
  for (size_t i = 0; i < got.size(); ++i) {
    const bool isLarge = i >= smallMd5.size();
    // Exactly one sample may carry a type, the first of the larger size. With ten small pictures
    // that would be the one at index 10.
    EXPECT_EQ(got[i].type.has_value(), i == smallMd5.size()) << i;
    const int w = isLarge ? 352 : 176, h = isLarge ? 288 : 144;
    EXPECT_EQ(Md5Of(got[i], w, h), isLarge ? largeMd5[i - smallMd5.size()] : smallMd5[i]) << i;
  }
  EXPECT_EQ(chain.Width(), 352);
  EXPECT_EQ(chain.Height(), 288);
}

TEST(DecoderStop, StopWithAHeldSinkReturnsWithinOneSecond) {
  const std::string file = "es_h264.264";
  DecoderChain chain(InputTypeFor(file, VideoCodec::H264, kFrame), true, PacketSamples(file, kFrame));
  ASSERT_EQ(chain.connected, S_OK);
  // The gate has to be closed before the chain plays, or pictures could pass before anything is
  // held.
  chain.sink->CloseGate();
  ASSERT_EQ(chain.Play(), S_OK);
  // Waits until a delivery is really stuck in the sink. Stopping earlier could succeed with
  // nothing held, and the test would prove nothing.
  ASSERT_TRUE(chain.sink->WaitForGatedReceive(5000));
  const auto began = std::chrono::steady_clock::now();
  chain.Stop();
  EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(1));
}

// Lends out `good` buffers, then reports that memory ran out.
class FailingAllocator : public CMemAllocator {
 public:
  explicit FailingAllocator(int good) : CMemAllocator("FailingAllocator", nullptr, &created_), good_(good) {}
  HRESULT GetBuffer(IMediaSample** sample, REFERENCE_TIME* start, REFERENCE_TIME* stop, DWORD flags) override {
    // fetch_add returns the count before this call, so with `good` at 3 the calls numbered 0, 1
    // and 2 get a buffer and every later one fails. It counts requests and not buffers still out,
    // so giving buffers back doesn't help.
    if (lent_.fetch_add(1) >= good_) return E_OUTOFMEMORY;
    return CMemAllocator::GetBuffer(sample, start, stop, flags);
  }

 private:
  HRESULT created_ = S_OK;
  const int good_;
  // Atomic because buffers are asked for on the streaming thread while the object is made and
  // dropped on the test's.
  std::atomic<int> lent_{0};
};

// No memory for a picture: the graph hears EC_ERRORABORT, the stream ends
// at once, and the pictures delivered before are the right ones.
TEST(DecoderOutOfMemory, ABufferThatCannotBeHadAbortsAndEndsTheStream) {
  struct Case {
    const char* file;
    VideoCodec codec;
  };
  for (const Case& c : {Case{"ves_mpeg2.m2v", VideoCodec::Mpeg2}, Case{"es_h264.264", VideoCodec::H264}}) {
    SCOPED_TRACE(c.file);
    constexpr int kGood = 3;
    // The allocator starts with a count of zero, and the query below gives it its first reference,
    // which this pointer then owns.
    ComPtr<IMemAllocator> allocator;
    (new FailingAllocator(kGood))->NonDelegatingQueryInterface(IID_IMemAllocator, allocator.ReleaseAndGetVoidAddress());
    // Declared before the chain, so it is destroyed after it. A filter keeps its graph without
    // holding a reference, and the graph must outlive it.
    ComPtr<dshow_test::StubGraph> graph;
    graph.Attach(new dshow_test::StubGraph);
    DecoderChain chain(InputTypeFor(c.file, c.codec, kFrame), c.codec == VideoCodec::H264, PacketSamples(c.file, kFrame),
                       allocator.Get());
    ASSERT_EQ(chain.connected, S_OK);
    // A filter can report events only to a graph it has joined, so this has to be done before
    // playing.
    graph->Join(chain.decoder.Get(), u"Decoder");
    ASSERT_TRUE(chain.PlayToEnd());
    // The abort must be reported once, however many samples the source still sends after the
    // failure.
    EXPECT_EQ(graph->Count(EC_ERRORABORT), 1);
    const auto events = chain.sink->Events();
    // The decoder ends the stream itself when the buffer fails, and the source's own end of stream
    // may follow. The sink must see just one.
    EXPECT_EQ(std::count(events.begin(), events.end(), "EndOfStream"), 1);
    const std::vector<std::string> expected = FrameMd5(std::string(c.file) + ".framemd5");
    const auto got = chain.sink->Samples();
    // Each picture takes one buffer, so three good buffers mean three pictures.
    ASSERT_EQ(got.size(), size_t(kGood));
    for (size_t i = 0; i < got.size(); ++i) EXPECT_EQ(Md5Of(got[i], chain.Width(), chain.Height()), expected[i]) << i;
  }
}

struct ModuleCase {
  const char* path;
  CLSID clsid;
};

TEST(DecoderModules, LoadByPathAndCreateByClass) {
  for (const ModuleCase& c : {ModuleCase{CALDRITH_PATH, outside::CLSID_Caldrith},
                              ModuleCase{OSTREVIN_PATH, outside::CLSID_Ostrevin}}) {
    SCOPED_TRACE(c.path);
    HMODULE module = CoLoadLibrary(c.path);
    ASSERT_NE(module, nullptr) << CoLastLoadError();
    // The four entry points a COM server module exports. They are looked up by name, so a missing
    // export shows here and not only when an object is made.
    for (const char* entry : {"DllGetClassObject", "DllCanUnloadNow", "DllRegisterServer", "DllUnregisterServer"})
      EXPECT_NE(GetProcAddress(module, entry), nullptr) << entry;
    ComPtr<IBaseFilter> filter;
    ASSERT_EQ(CoCreateInstanceFromModule(module, c.clsid, IID_IBaseFilter, filter.ReleaseAndGetVoidAddress()), S_OK);
    CLSID got = GUID_NULL;
    EXPECT_EQ(filter->GetClassID(&got), S_OK);
    // Shows that the class made is the one asked for, not merely some filter.
    EXPECT_EQ(got, c.clsid);
    // Releasing runs code inside the module, so the filter is let go while the module is still
    // loaded.
    filter.Reset();
  }
}

// Input types a decoder must refuse at connection.
TEST(DecoderInput, TypesWithoutUsableFormatBlocksAreRefused) {
  ComPtr<outside::COutsideDecoder> decoder;
  decoder.Attach(NewDecoder(true));
  CMediaType good = InputTypeFor("es_h264.264", VideoCodec::H264, kFrame);
  // The unchanged type has to be accepted first. Most types below differ from it in one field, so
  // a refusal can be put down to that field.
  EXPECT_EQ(decoder->Input()->QueryAccept(&good), S_OK);
  CMediaType audio = good;
  audio.majortype = MEDIATYPE_Audio;
  EXPECT_NE(decoder->Input()->QueryAccept(&audio), S_OK);
  CMediaType mpeg2 = InputTypeFor("ves_mpeg2.m2v", VideoCodec::Mpeg2, kFrame);
  EXPECT_NE(decoder->Input()->QueryAccept(&mpeg2), S_OK);
  CMediaType cut = good;
  // Only the stated length changes, to fewer bytes than a VIDEOINFOHEADER takes. The memory behind
  // it is still whole, so the decoder has to judge by `cbFormat`.
  cut.cbFormat = 20;
  EXPECT_NE(decoder->Input()->QueryAccept(&cut), S_OK);
  CMediaType lying = good;
  // Claims a header of 1 GiB inside a far smaller block. The length has to be checked against
  // `cbFormat` before the header is read.
  reinterpret_cast<MPEG2VIDEOINFO*>(lying.pbFormat)->cbSequenceHeader = 1u << 30;
  EXPECT_NE(decoder->Input()->QueryAccept(&lying), S_OK);
  CMediaType huge = good;
  // A width of 1048576 in an otherwise good type, so the size itself has to be checked.
  reinterpret_cast<MPEG2VIDEOINFO*>(huge.pbFormat)->hdr.bmiHeader.biWidth = 1 << 20;
  EXPECT_NE(decoder->Input()->QueryAccept(&huge), S_OK);
}

// Reads every table of the decoder's record the way the codec views copy
// it: whatever the stream did, the record stays inside its bounds.
void ReadWholeRecord(outside::COutsideDecoder* decoder, bool h264) {
  ComPtr<IModuleConfig> config;
  // An ASSERT in here leaves only this function. The failure is recorded, but the caller carries
  // on with the stream.
  ASSERT_EQ(decoder->QueryInterface(IID_IModuleConfig, config.ReleaseAndGetVoidAddress()), S_OK);
  const GUID param = h264 ? MakeGuid("{63DDB9C2-E601-42BB-BBFA-3376A2E017AF}")
                          : MakeGuid("{81A015E4-A01F-4745-9355-5731AD89BA5F}");
  VARIANT v;
  VariantInit(&v);
  ASSERT_EQ(config->GetValue(&param, &v), S_OK);
  ASSERT_EQ(v.vt, VT_BYREF);
  ASSERT_NE(v.byref, nullptr);
  // The total means nothing in itself; adding the values up makes sure that each one is read.
  int64_t sum = 0;
  if (h264) {
    const auto* r = static_cast<const avc_records::AvcPictureInfo*>(v.byref);
    // The count has to be checked before it is used as a loop limit, or the reads below could
    // leave the table.
    ASSERT_LE(r->sei_count, avc_records::kAvcSeiSlots);
    for (int i = 0; i < r->sei_count; ++i) sum += r->sei[i].user_data_unregistered.byte_count;
    for (int i = 0; i < avc_records::kAvcSpsSlots; ++i) sum += r->sps[i].valid;
    for (int i = 0; i < avc_records::kAvcPpsSlots; ++i) sum += r->pps[i].valid;
    // Bounds the walk, so a list linked back into itself can't hang the test.
    int slices = 0;
    for (const avc_records::AvcSliceInfo* s = r->slices; s && slices < 100000; s = s->next, ++slices)
      sum += s->record.first_mb_in_slice;
    // Without a macroblock table the count is zero and the loop is skipped. The sizes are widened
    // before they are multiplied, so the product can't overflow an int.
    const size_t n = r->mbs ? size_t(r->width_mbs) * size_t(r->height_mbs) : 0;
    for (size_t i = 0; i < n; ++i) sum += r->mbs[i].qp + r->mbs[i].mv[31].y;
  } else {
    const auto* r = static_cast<const mpeg2_records::Mpeg2PictureInfo*>(v.byref);
    const size_t n = r->mbs ? size_t(r->width_mbs) * size_t(r->height_mbs) : 0;
    for (size_t i = 0; i < n; ++i) sum += r->mbs[i].quantiser + r->mbs[i].residual_bits;
  }
  // Every value was read (under the sanitizer: inside its bounds).
  EXPECT_NE(sum, INT64_MIN);
}

// Seeded damage to the samples of every stream: each run ends in end of
// stream (a watchdog bounds it), every delivered picture is whole, and its
// record can be read whole.
TEST(DecoderDamage, SeededMutationsAlwaysEndTheStream) {
  struct Case {
    const char* file;
    VideoCodec codec;
  };
  const Case cases[] = {{"ves_mpeg2.m2v", VideoCodec::Mpeg2},        {"ves_mpeg1.m1v", VideoCodec::Mpeg1},
                        {"ves_mpeg2_422.m2v", VideoCodec::Mpeg2},    {"es_h264.264", VideoCodec::H264},
                        {"es_h264_interlaced.264", VideoCodec::H264}, {"es_h264_444.264", VideoCodec::H264}};
  // A fixed start gives the same damage on each run. It must not be zero, since shifts and XORs
  // would then yield zero for ever. The state carries on from file to file and round to round, so
  // no two runs begin alike.
  uint32_t seed = 0x9E3779B9u;
  auto next = [&seed] {
    seed ^= seed << 13;
    seed ^= seed >> 17;
    seed ^= seed << 5;
    return seed;
  };
  for (int round = 0; round < 4; ++round) {
    for (const Case& c : cases) {
      // Shows the state from which this run's damage is drawn. Starting the generator there with
      // the same file repeats just this case.
      SCOPED_TRACE(testing::Message() << c.file << " round " << round << " seed " << seed);
      auto samples = PacketSamples(c.file, kFrame);
      for (auto& s : samples) {
        // Four of the eight outcomes damage the sample and 4 to 7 leave it alone, so about half of
        // the samples stay whole and the decoder keeps meeting good data between bad.
        const uint32_t what = next() % 8;
        if (s.bytes.empty()) continue;
        if (what == 0) {
          // Each pass flips one bit at a random place; two passes that pick the same bit cancel
          // out.
          for (int k = 0; k < 8; ++k) s.bytes[next() % s.bytes.size()] ^= uint8_t(1u << (next() % 8));
        } else if (what == 1) {
          // The new length runs from 0 to one less than the old, so the sample always gets shorter
          // and may end up empty.
          s.bytes.resize(next() % s.bytes.size());
        } else if (what == 2) {
          for (auto& b : s.bytes) b = uint8_t(next());
        } else if (what == 3) {
          // The sample is still sent, with its times but no bytes.
          s.bytes.clear();
        }
      }
      // The input type is made from the undamaged file, so the chain connects whatever was done to
      // the samples.
      DecoderChain chain(InputTypeFor(c.file, c.codec, kFrame), c.codec == VideoCodec::H264, std::move(samples));
      ASSERT_EQ(chain.connected, S_OK);
      // The codec views' reading of every picture's record.
      chain.sink->onReceive = [&chain, h264 = c.codec == VideoCodec::H264](IMediaSample*) {
        ReadWholeRecord(chain.decoder.Get(), h264);
      };
      ASSERT_TRUE(chain.PlayToEnd(20000));
      // The callback refers to `chain`, so it is dropped before the chain goes.
      chain.sink->onReceive = nullptr;
      // A picture cut short would carry fewer bytes than the sample size of the connected type.
      const LONG whole = LONG(chain.decoder->Output()->CurrentMediaType().lSampleSize);
      for (const auto& s : chain.sink->Samples()) EXPECT_EQ(s.actual, whole);
    }
  }
}

}  // namespace

namespace {

// One sample of `bytes`, timed as given, from its own allocator.
ComPtr<IMediaSample> LooseSample(const dshow_test::ScriptedSample& scripted, ComPtr<IMemAllocator>* allocator) {
  HRESULT hr = S_OK;
  // Attach adds no reference and a new allocator has none, so the AddRef that follows supplies the
  // one the caller's pointer will release.
  allocator->Attach(new CMemAllocator("LooseSample", nullptr, &hr));
  (*allocator)->AddRef();
  // One buffer with 64 bytes to spare, so even an empty sample gets a buffer of valid size.
  // Properties must be set before Commit, and GetBuffer works only after it.
  ALLOCATOR_PROPERTIES wanted{1, LONG(scripted.bytes.size()) + 64, 1, 0}, got{};
  if (FAILED((*allocator)->SetProperties(&wanted, &got)) || FAILED((*allocator)->Commit())) return {};
  ComPtr<IMediaSample> sample;
  if (FAILED((*allocator)->GetBuffer(sample.ReleaseAndGetAddressOf(), nullptr, nullptr, 0))) return {};
  BYTE* bytes = nullptr;
  sample->GetPointer(&bytes);
  std::copy(scripted.bytes.begin(), scripted.bytes.end(), bytes);
  sample->SetActualDataLength(LONG(scripted.bytes.size()));
  // A time missing from the script becomes 0, so the sample always carries times.
  REFERENCE_TIME start = scripted.start.value_or(0), stop = scripted.stop.value_or(0);
  sample->SetTime(&start, &stop);
  return sample;
}

// A sample that passed the input pin's check just before the decoder
// stopped reaches it stopped: it must not lead the next run with its bytes
// and its time.
TEST(DecoderStop, ASampleThatArrivesStoppedIsRefusedAndTheNextRunIsFullPlay) {
  const std::string file = "es_h264.264";
  const auto samples = PacketSamples(file, kFrame);
  ASSERT_GT(samples.size(), 3u);
  // `samples` is copied here and not moved, because one of them is used again below.
  DecoderChain chain(InputTypeFor(file, VideoCodec::H264, kFrame), true, samples);
  ASSERT_EQ(chain.connected, S_OK);
  // Declared before `late`, so the sample goes back to its allocator before the allocator is
  // released.
  ComPtr<IMemAllocator> allocator;
  const ComPtr<IMediaSample> late = LooseSample(samples[3], &allocator);
  ASSERT_TRUE(late);
  // Nothing has played yet, so the decoder is stopped. Calling it directly skips the input pin's
  // own check, as a sample already past that check would.
  EXPECT_EQ(chain.decoder->Decode(late.Get()), VFW_E_WRONG_STATE);
  EXPECT_EQ(chain.decoder->EndOfStream(), VFW_E_WRONG_STATE);
  EXPECT_TRUE(chain.sink->Samples().empty());
  ASSERT_TRUE(chain.PlayToEnd());
  const std::vector<std::string> all = FrameMd5(file + ".framemd5");
  const std::vector<size_t> units = UnitOfEachPicture(file);
  const auto got = chain.sink->Samples();
  ASSERT_EQ(got.size(), all.size());
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(Md5Of(got[i], chain.Width(), chain.Height()), all[i]) << i;
    // Had the refused sample been kept, its start of 1200000 or its bytes would show up among the
    // first pictures.
    EXPECT_EQ(got[i].start, int64_t(units[i]) * kFrame) << i;
  }
  chain.Stop();
  allocator->Decommit();
}

}  // namespace
