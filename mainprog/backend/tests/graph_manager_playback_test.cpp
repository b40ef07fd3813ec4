// Playing, seeking and stepping through real streams: every picture shown
// is the one ffmpeg decodes at that display number, and its statistics land
// on its own record.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "mainprog/backend/frame_list.h"
#include "mainprog/backend/navigator.h"
#include "mainprog/backend/tests/engine_parts.h"
#include "mainprog/backend/tests/hashing_codec_view.h"
#include "mainprog/backend/tests/pelisk_components.h"
#include "moduleconfig/interfaces.h"
#include "mpeg4dec/filter/decoder_params.h"
#include "platform/com/variant.h"
#include "tests/dshow/temp_registry.h"
#include "tests/support/test_data.h"

namespace {

using namespace std::chrono_literals;
using pelisk_test::EngineParts;

// Hashing views that set the MPEG-4 decoder they are connected to to its
// float IDCT, which FFmpeg's simple IDCT (the oracles') matches bit for
// bit. They connect while the graph is still stopped: the decoder takes
// new settings only between pictures.
class FloatIdctView : public pelisk_test::HashingCodecView {
 public:
  using HashingCodecView::HashingCodecView;
  HRESULT Connect(IBaseFilter* decoder, const SettingsStore* settings) override {
    ComPtr<IModuleConfig> config;
    if (decoder && SUCCEEDED(decoder->QueryInterface(IID_IModuleConfig, config.ReleaseAndGetVoidAddress()))) {
      VARIANT precision;
      VariantInit(&precision);
      precision.vt = VT_UI4;
      precision.ulVal = 1;
      HRESULT hr = config->SetValue(&mpeg4dec::decoder_params::kIdctPrecision, &precision);
      if (SUCCEEDED(hr)) hr = config->ApplyChanges(nullptr);
      if (FAILED(hr)) return hr;
    }
    return HashingCodecView::Connect(decoder, settings);
  }
};

class FloatIdctViewFactory : public pelisk_test::HashingViewFactory {
 public:
  using HashingViewFactory::HashingViewFactory;
  std::unique_ptr<CodecView> Create(int codecKind) override {
    if (codecKind != kCodecMpeg4) return HashingViewFactory::Create(codecKind);
    return std::make_unique<FloatIdctView>(&manager, Hashes());
  }
};

// A stream opened as the program opens it: the graph; the MPEG
// demultiplexer's index built by the index builder, the MP4
// demultiplexer's own list or the AVI file's; the clock off.
class OpenedStream {
 public:
  explicit OpenedStream(const std::string& fixture)
      : path(test_support::TestDataPath(fixture)),
        expected(outside_test::FrameMd5(fixture + ".framemd5")),
        navigator(&parts.settings, nullptr, &parts.messages) {
    graphParts = parts.For();
    graphParts.views = &views;
  }

  void Open() {
    ASSERT_EQ(pelisk_test::RegisterAviSplitter(), S_OK);
    navigator.SetEngine(&indexing, graphParts);
    int32_t kind = 0;
    ASSERT_EQ(navigator.Open(dir.File("stream.vlmix"), path, &kind), S_OK);
    manager = navigator.Player();
    views.manager = manager;
    ASSERT_EQ(navigator.SetUseClock(false), S_OK);
  }

  // The hash the statistics of record `position` were taken from.
  std::string HashOnRecord(int32_t position) const {
    return hashes.Of(navigator.GetFrame(position)->stats.mbCount);
  }
  // The hash of the picture last shown.
  std::string ShownHash() {
    pelisk_test::PictureHashes once;
    return once.Of(once.Add(manager->LastPicture()));
  }
  std::string ExpectedAt(int32_t position) const {
    const int32_t number = navigator.GetFrame(position)->number;
    return number >= 0 && number < int32_t(expected.size()) ? expected[size_t(number)] : "(no picture)";
  }
  bool WaitForEnd(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (parts.owner.Count(EngineMessage::kEndOfStream) == 0) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      manager->PictureMessageTaken();
      std::this_thread::sleep_for(5ms);
    }
    return true;
  }

  dshow_test::TempRegistry registry;
  pelisk_test::BuiltComponents components;
  test_support::TempDir dir;
  const std::string path;
  const std::vector<std::string> expected;
  EngineParts parts;
  pelisk_test::PictureHashes hashes;
  FloatIdctViewFactory views{&hashes};
  pelisk_test::IndexingOwner indexing;
  GraphManagerParts graphParts;
  CMNavigator navigator;
  CGraphManager* manager = nullptr;
};

class FrameAccuracy : public ::testing::TestWithParam<const char*> {};

TEST_P(FrameAccuracy, PlayingFromTheStartPutsEveryPictureOnItsOwnRecord) {
  OpenedStream stream(GetParam());
  ASSERT_NO_FATAL_FAILURE(stream.Open());
  ASSERT_EQ(stream.navigator.GoToFrame(0, true), S_OK);
  ASSERT_EQ(stream.manager->PlayFromCurrentFrame(), S_OK);
  ASSERT_TRUE(stream.WaitForEnd(20s));
  const int32_t count = stream.navigator.GetFrameCount();
  ASSERT_EQ(size_t(count), stream.expected.size());
  for (int32_t i = 0; i < count; ++i)
    EXPECT_EQ(stream.HashOnRecord(i), stream.ExpectedAt(i)) << "record " << i;
  EXPECT_EQ(stream.parts.owner.Count(EngineMessage::kFirstPicture), 1);
}

TEST_P(FrameAccuracy, GoingToAPictureShowsThatPicture) {
  OpenedStream stream(GetParam());
  ASSERT_NO_FATAL_FAILURE(stream.Open());
  const int32_t count = stream.navigator.GetFrameCount();
  std::vector<int32_t> targets = {count - 1, 0};
  for (int32_t i = 3; i < count; i += 7) targets.push_back(i);
  for (const int32_t target : targets) {
    ASSERT_EQ(stream.navigator.GoToFrame(target, true), S_OK) << target;
    EXPECT_EQ(stream.ShownHash(), stream.ExpectedAt(target)) << "record " << target;
    EXPECT_EQ(stream.HashOnRecord(target), stream.ExpectedAt(target)) << "record " << target;
    EXPECT_EQ(stream.navigator.CurrentPosition(), target);
  }
}

TEST_P(FrameAccuracy, DisplayOrderStepsMoveOnePictureEachWay) {
  OpenedStream stream(GetParam());
  ASSERT_NO_FATAL_FAILURE(stream.Open());
  ASSERT_EQ(stream.navigator.GoToFrame(0, true), S_OK);
  for (int step = 0; step < 14; ++step) {
    const int32_t before = stream.navigator.GetCurrentFrame()->number;
    ASSERT_EQ(stream.navigator.GoToNextFrame(), S_OK);
    EXPECT_EQ(stream.navigator.GetCurrentFrame()->number, before + 1);
    EXPECT_EQ(stream.ShownHash(), stream.expected[size_t(before + 1)]);
  }
  for (int step = 0; step < 14; ++step) {
    const int32_t before = stream.navigator.GetCurrentFrame()->number;
    ASSERT_EQ(stream.navigator.GoToPrevFrame(), S_OK);
    EXPECT_EQ(stream.navigator.GetCurrentFrame()->number, before - 1);
    EXPECT_EQ(stream.ShownHash(), stream.expected[size_t(before - 1)]);
  }
}

TEST_P(FrameAccuracy, PlayingFromAPausedPictureShowsItOnceMoreAsItself) {
  OpenedStream stream(GetParam());
  ASSERT_NO_FATAL_FAILURE(stream.Open());
  const int32_t n = stream.navigator.GetFrameCount() / 2;
  ASSERT_EQ(stream.navigator.GoToFrame(n, true), S_OK);
  const int32_t number = stream.navigator.GetCurrentFrame()->number;
  const size_t seen = stream.hashes.All().size();
  ASSERT_EQ(stream.manager->PlayFromCurrentFrame(), S_OK);
  ASSERT_TRUE(stream.WaitForEnd(20s));
  const std::vector<std::string> after = stream.hashes.All();
  // Picture n comes again (the seek's pause shows it, and the run renders
  // the held picture once more), then n + 1 follows.
  size_t next = seen;
  while (next < after.size() && after[next] == stream.expected[size_t(number)]) ++next;
  EXPECT_GT(next, seen);
  ASSERT_LT(next, after.size());
  EXPECT_EQ(after[next], stream.expected[size_t(number + 1)]);
  // The repeated picture landed on its own record, not the next one.
  for (int32_t k = number; k < number + 3; ++k)
    EXPECT_EQ(stream.HashOnRecord(stream.navigator.FrameIndexFromSample(k)), stream.expected[size_t(k)]) << k;
}

INSTANTIATE_TEST_SUITE_P(EveryKindOfStream, FrameAccuracy,
                         ::testing::Values("mp4_h264_aac.mp4", "ves_mpeg2.m2v", "ves_mpeg2_interlaced.m2v",
                                           "ves_mpeg1.m1v", "es_h264.264", "es_mpeg4.m4v", "ts_mpeg2_mp2.ts",
                                           "ts_h264_aac.ts", "ts_mpeg2_open_gop.ts", "ts_h264_open_gop.ts",
                                           "es_h264_open_gop.264", "avi_xvid_bf1_mp3.avi", "avi_xvid_bf2_pcm.avi"),
                         [](const auto& info) {
                           std::string name = info.param;
                           for (char& ch : name)
                             if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return name;
                         });

// The picture-type modes: each step lands on the next (or previous)
// record, in stream order, of the mode's types, as FFmpeg types the
// picture with that display number, and shows that picture.
struct TypeMode {
  const char* name;
  int32_t mode;
  const char* types;  // FFmpeg's letters the mode stops at
};

const TypeMode kTypeModes[] = {{"I", 2, "I"}, {"P", 3, "P"}, {"B", 4, "B"}, {"IP", 5, "IP"}};

char TypeLetter(int32_t type) { return type == kFrameI ? 'I' : type == kFrameP ? 'P' : 'B'; }

class TypeModeSteps : public ::testing::TestWithParam<std::tuple<const char*, TypeMode>> {};

TEST_P(TypeModeSteps, LandOnThePicturesOfTheModesTypesEachWay) {
  const auto& [fixture, mode] = GetParam();
  OpenedStream stream(fixture);
  ASSERT_NO_FATAL_FAILURE(stream.Open());
  const std::vector<std::string> types =
      test_support::CsvColumn(test_support::ReadCsv(std::string(fixture) + ".frames.csv"), "pict_type");
  const int32_t count = stream.navigator.GetFrameCount();
  ASSERT_EQ(size_t(count), types.size());
  const auto typeOf = [&](int32_t position) { return types[size_t(stream.navigator.GetFrame(position)->number)]; };
  const auto stopsAt = [&](int32_t position) { return std::string(mode.types).find(typeOf(position)) != std::string::npos; };

  AppSettings settings = *stream.parts.settings.Current();
  settings.m_eNavigationMode = mode.mode;
  stream.parts.settings.Publish(settings);

  // Steps from the current picture while the steps move; the positions
  // landed on.
  const auto walk = [&](bool forward) {
    std::vector<int32_t> landed;
    for (int32_t step = 0; step <= count; ++step) {
      const int32_t before = stream.navigator.CurrentPosition();
      const HRESULT hr = forward ? stream.navigator.GoToNextFrame() : stream.navigator.GoToPrevFrame();
      const int32_t after = stream.navigator.CurrentPosition();
      if (after == before) {
        // Nothing further of the mode's types, or the end of the list.
        EXPECT_TRUE(hr == S_OK || hr == 1) << std::hex << hr;
        break;
      }
      EXPECT_EQ(hr, S_OK);
      const std::optional<FrameRecord> record = stream.navigator.GetFrame(after);
      EXPECT_EQ(std::string(1, TypeLetter(record->type)), typeOf(after)) << "record " << after;
      EXPECT_EQ(stream.ShownHash(), stream.ExpectedAt(after)) << "record " << after;
      landed.push_back(after);
    }
    return landed;
  };

  ASSERT_EQ(stream.navigator.GoToFrame(0, true), S_OK);
  std::vector<int32_t> forward;
  for (int32_t i = 1; i < count; ++i)
    if (stopsAt(i)) forward.push_back(i);
  ASSERT_FALSE(forward.empty());
  EXPECT_EQ(walk(true), forward);

  ASSERT_EQ(stream.navigator.GoToFrame(count - 1, true), S_OK);
  std::vector<int32_t> backward;
  for (int32_t i = count - 2; i >= 0; --i)
    if (stopsAt(i)) backward.push_back(i);
  EXPECT_EQ(walk(false), backward);
}

INSTANTIATE_TEST_SUITE_P(RealStreams, TypeModeSteps,
                         ::testing::Combine(::testing::Values("ves_mpeg2.m2v", "es_h264.264", "avi_xvid_bf2_pcm.avi"),
                                            ::testing::ValuesIn(kTypeModes)),
                         [](const auto& info) {
                           return test_support::FixtureTestName(std::get<0>(info.param)) + "_" +
                                  std::get<1>(info.param).name;
                         });

}  // namespace
