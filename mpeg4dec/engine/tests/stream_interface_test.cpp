// The engine at its stream interface, pushed one sample at a time the way
// the decoder filter pushes: a change of picture size is announced by the
// push that takes the new size and never comes with a picture of the old
// one; packed B-frames give one picture per sample; the picture record a
// caller holds keeps its macroblock records until the next picture comes.
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "mpeg4dec/engine/decoder_stream.h"
#include "mpeg4dec/engine/header_parser.h"
#include "mpeg4dec/engine/tests/engine_test_support.h"
#include "mpeg4dec/engine/tests/reference_decoding.h"
#include "tests/support/test_data.h"

namespace mpeg4dec_test {
namespace {

using namespace mpeg4dec;

// One sample: its bytes and its time (100 ns).
struct Sample {
  std::vector<uint8_t> bytes;
  int64_t time = 0;
};

// Samples of whole pictures: each starts at a picture header, the headers
// before the first picture of a stream going with it.
std::vector<Sample> PictureSamples(const std::vector<uint8_t>& stream) {
  std::vector<size_t> cuts{0};
  for (const Unit& u : SplitUnits(stream))
    if (u.begin > 0 && (u.shortHeader || stream[u.begin + 3] == 0xB6)) cuts.push_back(u.begin);
  cuts.push_back(stream.size());
  std::vector<Sample> samples;
  for (size_t i = 0; i + 1 < cuts.size(); ++i) {
    if (cuts[i] == cuts[i + 1]) continue;
    samples.push_back(Sample{std::vector<uint8_t>(stream.begin() + static_cast<ptrdiff_t>(cuts[i]),
                                                  stream.begin() + static_cast<ptrdiff_t>(cuts[i + 1])),
                             400000 * static_cast<int64_t>(samples.size())});
  }
  return samples;
}

std::vector<Sample> PictureSamplesOf(const std::vector<const char*>& files) {
  std::vector<Sample> all;
  for (const char* file : files) {
    for (Sample& s : PictureSamples(test_support::ReadTestData(file))) {
      s.time = 400000 * static_cast<int64_t>(all.size());
      all.push_back(std::move(s));
    }
  }
  return all;
}

// Drives a stream as the filter's engine holder does: OPEN before every
// push with the caller's description, the same sample again while the
// engine asks for it, the I420 output picture taken when the status says
// one is there. When a push reports a new format, the caller sizes its
// buffer for it and, like the filter renegotiating, lets go of that push's
// picture.
class FilterLikeCaller {
 public:
  FilterLikeCaller() : stream_(CreateDecoderStream()) {
    Control(DECODER_CMD_RESET, nullptr, 0);
    DecoderOptions options{};
    options.idctPrecision = 1;
    options.brightness = options.contrast = 128;
    Control(DECODER_CMD_SET_OPTIONS, &options, sizeof options);
    desc_.fourcc = MakeFourCC('I', '4', '2', '0');
  }

  // Returns the number of pictures the sample gave.
  size_t Push(const Sample& sample) {
    const size_t before = pictures.size();
    for (int pass = 0; pass < 16; ++pass) {
      const int32_t r = PushOnce(sample.bytes.data(), static_cast<int32_t>(sample.bytes.size()), sample.time);
      if (r != 0) break;
    }
    return pictures.size() - before;
  }
  size_t Drain() {
    const size_t before = pictures.size();
    for (int i = 0; i < 16 && PushOnce(nullptr, 0, kNoSampleTime) != 0; ++i) {
    }
    return pictures.size() - before;
  }
  void ClearInput() { Control(DECODER_CMD_CLEAR_INPUT, nullptr, 0); }
  DecodedFrameInfo* FrameInfo() {
    DecodedFrameInfo* info = nullptr;
    Control(DECODER_CMD_GET_FRAME_INFO, &info, sizeof info);
    return info;
  }

  // MD5s of the pictures taken, in order.
  std::vector<std::string> pictures;
  // Pictures the engine put out with a push that also announced a format.
  int picturesLetGo = 0;

 private:
  int32_t Control(uint32_t command, void* data, int32_t size) {
    return stream_->Control(stream_.get(), 0, command, data, size);
  }
  int32_t PushOnce(const uint8_t* data, int32_t size, int64_t time) {
    int32_t words[2];
    SplitTime(time, words[0], words[1]);
    Control(DECODER_CMD_SET_SAMPLE_TIME, words, sizeof words);
    desc_.buffer = buffer_.empty() ? nullptr : buffer_.data();
    desc_.bufferSize = buffer_.size();
    Control(DECODER_CMD_OPEN, &desc_, sizeof desc_);
    const int32_t result = stream_->Push(stream_.get(), data, size);
    const uint32_t status = static_cast<uint32_t>(Control(DECODER_CMD_GET_STATUS, nullptr, 0));
    const bool picture = (status & 1) != 0 && !buffer_.empty();
    if (status & DECODER_STATUS_FORMAT) {
      PictureFormat* format = nullptr;
      if (Control(DECODER_CMD_GET_FORMAT, &format, sizeof format) == 0 && format &&
          (format->width != static_cast<int32_t>(desc_.width) || format->height != desc_.height)) {
        desc_.width = static_cast<uint32_t>(format->width);
        desc_.height = format->height;
        buffer_.assign(static_cast<size_t>(format->width * format->height * 3 / 2), 0);
        picturesLetGo += picture;
        return result;
      }
    }
    if (picture) {
      I420Picture p;
      p.width = static_cast<int>(desc_.width);
      p.height = desc_.height;
      p.samples = buffer_;
      pictures.push_back(PictureMd5(p));
    }
    return result;
  }

  StreamPtr stream_;
  DecoderOutputDesc desc_{};
  std::vector<uint8_t> buffer_;
};

std::vector<std::string> OracleMd5s(const std::vector<const char*>& files) {
  std::vector<std::string> all;
  for (const char* file : files) {
    const std::vector<std::string> md5s = ReadFrameMd5(test_support::TestDataPath(std::string(file) + ".framemd5"));
    all.insert(all.end(), md5s.begin(), md5s.end());
  }
  return all;
}

struct SizeChangeCase {
  const char* name;
  std::vector<const char*> files;
};
class PictureSizeChange : public testing::TestWithParam<SizeChangeCase> {};

// Every picture of both sizes reaches the caller at its own size: the last
// picture of the old size comes before the new format, H.263's new source
// format is announced like a new MPEG-4 layer size.
TEST_P(PictureSizeChange, EveryPictureReachesTheCallerAtItsOwnSize) {
  FilterLikeCaller caller;
  for (const Sample& s : PictureSamplesOf(GetParam().files)) caller.Push(s);
  caller.Drain();
  EXPECT_EQ(caller.picturesLetGo, 0);
  EXPECT_EQ(caller.pictures, OracleMd5s(GetParam().files));
}

INSTANTIATE_TEST_SUITE_P(
    Streams, PictureSizeChange,
    testing::Values(SizeChangeCase{"H263QcifThenCif", {"m4d_h263_qcif_gob.263", "m4d_h263_cif_2.263"}},
                    SizeChangeCase{"H263CifThenQcif", {"m4d_h263_cif_2.263", "m4d_h263_qcif_gob.263"}},
                    SizeChangeCase{"Mpeg4CifThenQcif", {"m4d_sp_ip.m4v", "m4d_qcif_bframes.m4v"}}),
    [](const auto& info) { return std::string(info.param.name); });

// libxvid's packed B-frames in AVI: a chunk with a P-VOP and the B-VOP shown
// before it, the next B-VOP alone, then a chunk with a not-coded VOP that
// only holds the place. From the third chunk on every chunk gives one
// picture (a VOP is decoded once the next one begins, and the first picture
// waits for its successor), in display order, as libavcodec shows them; the
// drain gives the rest but the B-VOP of the last packed chunk: a decoder of
// packed bitstreams decodes it when the next chunk comes, and none does.
TEST(PackedBFrames, GiveOnePicturePerChunkInDisplayOrder) {
  const std::string file = "m4d_xvid_packed.avi";
  const std::vector<uint8_t> avi = test_support::ReadTestData(file);
  const auto rows = test_support::ReadCsv(file + ".avipackets.csv");
  const std::vector<std::string> positions = test_support::CsvColumn(rows, "pos");
  const std::vector<std::string> sizes = test_support::CsvColumn(rows, "size");
  ASSERT_EQ(positions.size(), sizes.size());
  FilterLikeCaller caller;
  std::vector<size_t> perChunk;
  for (size_t i = 0; i < positions.size(); ++i) {
    const size_t at = std::stoul(positions[i]), size = std::stoul(sizes[i]);
    ASSERT_LE(at + size, avi.size());
    perChunk.push_back(caller.Push(Sample{std::vector<uint8_t>(avi.begin() + static_cast<ptrdiff_t>(at),
                                                               avi.begin() + static_cast<ptrdiff_t>(at + size)),
                                          400000 * static_cast<int64_t>(i)}));
  }
  ASSERT_GT(perChunk.size(), 2u);
  std::vector<size_t> onePerChunk(perChunk.size(), 1);
  onePerChunk[0] = onePerChunk[1] = 0;
  EXPECT_EQ(perChunk, onePerChunk);
  caller.Drain();
  EXPECT_EQ(caller.pictures, ReadFrameMd5(test_support::TestDataPath(file + ".framemd5")));
  std::vector<std::string> everyVop = ReadFrameMd5(test_support::TestDataPath(file + ".vops.framemd5"));
  ASSERT_GE(everyVop.size(), 2u);
  everyVop.erase(everyVop.end() - 2);
  EXPECT_EQ(caller.pictures, everyVop) << "the B-VOP packed into the last chunk is left out";
}

// The samples a demultiplexer that counts a not-coded VOP as no picture
// cuts: each coded VOP begins one, a not-coded VOP (libxvid's placeholder
// after each B-VOP among packed ones) stays with the sample before.
std::vector<Sample> CodedPictureSamples(const std::vector<uint8_t>& stream) {
  HeaderParser h;
  std::vector<size_t> cuts{0};
  bool first = true;  // the headers before it go with the first picture
  for (const Unit& u : SplitUnits(stream)) {
    h.reader.Bind(stream.data() + u.begin + 3, u.end - u.begin - 3);
    const uint8_t code = stream[u.begin + 3];
    if (code >= 0x20 && code <= 0x2F) h.decodeVOLHead();
    if (code != 0xB6 || h.decodeVOPHead() != 1) continue;
    if (!first) cuts.push_back(u.begin);
    first = false;
  }
  cuts.push_back(stream.size());
  std::vector<Sample> samples;
  for (size_t i = 0; i + 1 < cuts.size(); ++i)
    samples.push_back(Sample{std::vector<uint8_t>(stream.begin() + static_cast<ptrdiff_t>(cuts[i]),
                                                  stream.begin() + static_cast<ptrdiff_t>(cuts[i + 1])),
                             400000 * static_cast<int64_t>(i)});
  return samples;
}

// Samples cut so give as many pictures as there are samples, those
// libavcodec shows, in display order: a placeholder after the B-VOP in the
// same sample adds none.
TEST(NotCodedPlaceholders, WithThePictureBeforeAddNoPicture) {
  const std::string file = "m4d_xvid_nvop.m4v";
  const std::vector<uint8_t> stream = test_support::ReadTestData(file);
  const std::vector<Sample> samples = CodedPictureSamples(stream);
  const std::vector<std::string> expected = ReadFrameMd5(test_support::TestDataPath(file + ".framemd5"));
  ASSERT_EQ(samples.size(), expected.size());
  FilterLikeCaller caller;
  for (const Sample& s : samples) caller.Push(s);
  caller.Drain();
  EXPECT_EQ(caller.pictures, expected);
}

// A caller keeps the record of the last picture shown and reads its
// macroblocks while the engine decodes pictures it does not show (the
// preroll after a seek) into the stores: they stay as they were shown.
TEST(ShownPictureRecord, KeepsItsMacroblocksWhilePicturesAreDecodedWithoutBeingShown) {
  const std::vector<Sample> samples = PictureSamples(test_support::ReadTestData("m4d_sp_ip.m4v"));
  ASSERT_GT(samples.size(), 12u);
  FilterLikeCaller caller;
  for (size_t i = 0; i < 12; ++i) caller.Push(samples[i]);
  DecodedFrameInfo* info = caller.FrameInfo();
  ASSERT_NE(info, nullptr);
  ASSERT_NE(info->macroblocks, nullptr);
  const size_t count = size_t{info->mb_width} * info->mb_height;
  ASSERT_EQ(count, 22u * 18u);
  const std::vector<MacroblockInfo> shown(info->macroblocks, info->macroblocks + count);
  const MacroblockInfo* array = info->macroblocks;

  caller.ClearInput();
  for (size_t i = 0; i < 8; ++i) caller.Push(Sample{samples[i].bytes, -400000 * static_cast<int64_t>(8 - i)});
  ASSERT_EQ(caller.FrameInfo(), info);
  ASSERT_EQ(info->macroblocks, array);
  EXPECT_EQ(std::memcmp(array, shown.data(), count * sizeof(MacroblockInfo)), 0);
}

// Pushes every sample the way the engine holder does (the same bytes again
// while the engine asks for them), then drains; `afterPush` runs after
// every push.
void PushAllThenDrain(DecoderStream& s, const std::vector<Sample>& samples, const std::function<void()>& afterPush) {
  for (const Sample& sample : samples) {
    int32_t words[2];
    SplitTime(sample.time, words[0], words[1]);
    s.Control(&s, 0, DECODER_CMD_SET_SAMPLE_TIME, words, sizeof words);
    for (int pass = 0; pass < 16; ++pass) {
      const int32_t r = s.Push(&s, sample.bytes.data(), static_cast<int32_t>(sample.bytes.size()));
      afterPush();
      if (r != 0) break;
    }
  }
  for (int i = 0; i < 16 && s.Push(&s, nullptr, 0) != 0; ++i) afterPush();
}

// After every push that shows a picture the record handed out holds that
// picture's macroblocks as its store held them when it was shown, whichever
// stores the push decoded into before and whatever the order of display.
class RecordAtDelivery : public OutputHook {
 public:
  void Deliver(const FrameStore& s) override { shown.assign(s.macroblockInfo.begin(), s.macroblockInfo.end()); }
  std::vector<MacroblockInfo> shown;
};

class ShownPictureRecordOfEachPicture : public testing::TestWithParam<const char*> {};

TEST_P(ShownPictureRecordOfEachPicture, HoldsTheMacroblocksThePictureWasShownWith) {
  const std::vector<Sample> samples = PictureSamples(test_support::ReadTestData(GetParam()));
  ASSERT_GT(samples.size(), 8u);
  StreamPtr s(CreateDecoderStream());
  ASSERT_NE(s, nullptr);
  s->Control(s.get(), 0, DECODER_CMD_RESET, nullptr, 0);
  s->Control(s.get(), 0, DECODER_CMD_START, nullptr, 0);
  RecordAtDelivery hook;
  s->engine->SetOutputHook(&hook);
  int compared = 0;
  auto check = [&]() {
    if ((s->Control(s.get(), 0, DECODER_CMD_GET_STATUS, nullptr, 0) & 1) == 0) return;
    DecodedFrameInfo* info = nullptr;
    s->Control(s.get(), 0, DECODER_CMD_GET_FRAME_INFO, &info, sizeof info);
    ASSERT_NE(info, nullptr);
    ASSERT_NE(info->macroblocks, nullptr);
    const size_t count = size_t{info->mb_width} * info->mb_height;
    ASSERT_EQ(count, hook.shown.size());
    EXPECT_EQ(std::memcmp(info->macroblocks, hook.shown.data(), count * sizeof(MacroblockInfo)), 0)
        << "picture " << compared;
    ++compared;
  };
  PushAllThenDrain(*s, samples, check);
  EXPECT_GE(compared, static_cast<int>(samples.size()) - 2);
}

// Pictures decoded into the store of the picture shown last: without B-VOPs
// every reference; with them, the B stores in turn and fields as well.
INSTANTIATE_TEST_SUITE_P(Streams, ShownPictureRecordOfEachPicture,
                         testing::Values("m4d_sp_ip.m4v", "m4d_b2.m4v", "m4d_ilace_bf2.m4v"));

// The record a caller holds stays as it was shown, macroblocks included,
// through every push that shows nothing: also the one that takes a new
// picture size and remakes the stores its macroblocks lay in.
class ShownPictureRecordAcrossSizes : public testing::TestWithParam<SizeChangeCase> {};

TEST_P(ShownPictureRecordAcrossSizes, StaysUntilTheNextPictureIsShown) {
  StreamPtr s(CreateDecoderStream());
  ASSERT_NE(s, nullptr);
  s->Control(s.get(), 0, DECODER_CMD_RESET, nullptr, 0);
  s->Control(s.get(), 0, DECODER_CMD_START, nullptr, 0);
  DecodedFrameInfo* info = nullptr;
  DecodedFrameInfo shown{};
  std::vector<MacroblockInfo> shownMacroblocks;
  int pushesWithoutPicture = 0;
  auto check = [&]() {
    s->Control(s.get(), 0, DECODER_CMD_GET_FRAME_INFO, &info, sizeof info);
    ASSERT_NE(info, nullptr);
    if (s->Control(s.get(), 0, DECODER_CMD_GET_STATUS, nullptr, 0) & 1) {
      shown = *info;
      ASSERT_NE(shown.macroblocks, nullptr);
      shownMacroblocks.assign(shown.macroblocks, shown.macroblocks + size_t{shown.mb_width} * shown.mb_height);
      return;
    }
    if (!shown.macroblocks) return;
    ++pushesWithoutPicture;
    // As a caller that kept the record reads it: the array first.
    EXPECT_EQ(std::memcmp(shown.macroblocks, shownMacroblocks.data(), shownMacroblocks.size() * sizeof(MacroblockInfo)),
              0);
    EXPECT_EQ(std::memcmp(info, &shown, sizeof shown), 0) << "push without a picture " << pushesWithoutPicture;
  };
  PushAllThenDrain(*s, PictureSamplesOf(GetParam().files), check);
  EXPECT_GT(pushesWithoutPicture, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Streams, ShownPictureRecordAcrossSizes,
    testing::Values(SizeChangeCase{"H263QcifCifQcif",
                                   {"m4d_h263_qcif_gob.263", "m4d_h263_cif_2.263", "m4d_h263_qcif_gob.263"}},
                    SizeChangeCase{"Mpeg4CifThenQcif", {"m4d_sp_ip.m4v", "m4d_qcif_bframes.m4v"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace mpeg4dec_test
