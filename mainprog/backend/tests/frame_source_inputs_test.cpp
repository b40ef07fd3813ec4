// What the frame-index sources make of inputs the fixtures do not show:
// AVI pictures built here, index files that are no index or list pictures
// out of order, and a source without what it reads from.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>

#include "indexreader/tests/mix_test_writer.h"
#include "mainprog/backend/frame_list.h"
#include "mainprog/backend/sources/avi_frame_source.h"
#include "mainprog/backend/sources/demux_frame_source.h"
#include "mainprog/backend/sources/index_file_frame_source.h"
#include "mainprog/backend/sources/mix_header_check.h"
#include "mainprog/backend/tests/pelisk_components.h"
#include "outside/avifile/tests/avi_test_builder.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_data.h"

namespace {

using avifile_test::IndexStyle;
using Bytes = std::vector<uint8_t>;

// Start codes of the MPEG-4 headers an AVI picture may hold.
Bytes Unit(uint8_t code, std::initializer_list<uint8_t> body) {
  Bytes unit(4 + body.size());
  unit[2] = 1;
  unit[3] = code;
  std::copy(body.begin(), body.end(), unit.begin() + 4);
  return unit;
}
Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
  out.resize(out.size() + 20, 0xAA);  // picture data after the headers
  return out;
}
// A VOP header whose two first bits are vop_coding_type.
Bytes Vop(int type) { return Unit(0xB6, {uint8_t(type << 6 | 0x10), 0x55, 0x55}); }
Bytes Gov() { return Unit(0xB3, {0x00, 0x00, 0x20}); }

std::string WriteAvi(const test_support::TempDir& dir, uint32_t sizeImage, const std::vector<Bytes>& pictures,
                     bool withVideo = true) {
  avifile_test::TestStream stream;
  if (!withVideo) {
    stream.type = "auds";
    stream.handler = "\x50\0\0\0";
  }
  stream.format = avifile_test::BitmapInfoHeader(16, 16, "XVID", sizeImage);
  std::vector<avifile_test::TestSample> samples;
  for (const Bytes& picture : pictures) samples.push_back({0, picture});
  const std::string path = dir.File("built.avi");
  avifile_test::WriteFile(path, avifile_test::BuildAvi({stream}, samples, IndexStyle::Idx1Relative));
  return path;
}

TEST(AviFrameSource, TypesEachPictureByItsFirstVopAndAPictureWithoutOneAsUndetermined) {
  test_support::TempDir dir;
  const std::vector<Bytes> pictures = {
      Concat({Unit(0xB0, {0xF5}), Unit(0xB5, {0x09}), Gov(), Vop(0)}),  // I after sequence headers and a GOV
      Concat({Gov(), Vop(1)}),                                          // P after a GOV
      Concat({Vop(2)}),
      Concat({Vop(3)}),                 // an S-VOP (GMC) is predicted as a P-VOP is
      Concat({Unit(0xB2, {0x41})}),     // user data only: no VOP
      Bytes{0x7F},                      // an N-VOP placeholder of one byte
      Bytes{},                          // a dropped frame
      // libxvid's six-byte not-coded VOPs stand for the reference before them.
      Bytes{0, 0, 1, 0xB6, 0xD3, 0x4F},  // for an S-VOP
      Bytes{0, 0, 1, 0xB6, 0x13, 0x4F},  // for an I-VOP
  };
  CAviFrameSource source;
  const std::string path = WriteAvi(dir, 0, pictures);
  ASSERT_EQ(source.Open(path, int64_t(std::filesystem::file_size(path))), S_OK);
  ASSERT_EQ(source.GetFrameCount(), 9);
  const int32_t types[] = {0, 1, 2, 1, 2, 2, 2, 1, 0};
  // As the AVI splitter shows them: the B picture before the P, the samples
  // without a VOP as B pictures, the dropped frame (after six pictures held
  // back by one) before the picture shown fifth, the S-VOP.
  const int32_t numbers[] = {0, 2, 1, 6, 3, 4, 5, 7, 8};
  for (int32_t i = 0; i < 9; ++i) {
    EXPECT_EQ(source.GetFrameType(i), types[i]) << i;
    // Sizes come from the index whatever biSizeImage (0 here) says.
    EXPECT_EQ(source.GetSize(i), int64_t(pictures[size_t(i)].size())) << i;
    EXPECT_EQ(source.GetNumber(i), numbers[i]) << i;
  }
  std::string media;
  EXPECT_EQ(source.OpenIndexFile(path, &media), E_NOTIMPL);
}

TEST(AviFrameSource, PicturesLargerThanTheFormatSaysReadWhole) {
  test_support::TempDir dir;
  for (uint32_t sizeImage : {0u, 16u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(sizeImage);
    const Bytes big = Concat({Vop(1), Bytes(70'000, 0x33)});
    CAviFrameSource source;
    const std::string path = WriteAvi(dir, sizeImage, {big});
    ASSERT_EQ(source.Open(path, 1), S_OK);
    EXPECT_EQ(source.GetSize(0), int64_t(big.size()));
    EXPECT_EQ(source.GetFrameType(0), 1);
  }
}

TEST(AviFrameSource, RefusesFilesWithoutVideo) {
  test_support::TempDir dir;
  CAviFrameSource source;
  EXPECT_EQ(source.Open(WriteAvi(dir, 0, {Concat({Vop(0)})}, false), 1), E_FAIL);
  EXPECT_EQ(source.Open(test_support::TestDataPath("refuse.mkv"), 1), E_FAIL);
  EXPECT_EQ(source.Open(dir.File("missing.avi"), 1), E_FAIL);
  EXPECT_FALSE(source.IsOpen());
  EXPECT_EQ(source.GetSize(0), 0);
}

TEST(DemuxFrameSource, FailsWithoutItsDemultiplexer) {
  CDemuxFrameSource source;
  EXPECT_EQ(source.Open(test_support::TestDataPath("mp4_h264_aac.mp4"), 1), E_FAIL);
  std::string media;
  EXPECT_EQ(source.OpenIndexFile("x.vlmix", &media), E_FAIL);
  EXPECT_EQ(source.GetOffset(0), 0);
}

std::string WriteMix(const test_support::TempDir& dir, const Bytes& bytes, const std::string& name = "i.vlmix") {
  mix_test::WriteFile(dir.File(name), bytes);
  return dir.File(name);
}

Bytes IndexOf(const std::vector<MpegMIX::MIX_INDEX_ENTRY>& entries, const GUID& guid = MpegMIX::MIX_ENTRY_IPB) {
  Bytes file = mix_test::FileHeaderW(u"/media/a.m2v", u"MVOS", 1);
  mix_test::AppendIndex(file, mix_test::Descriptor(guid), entries);
  return file;
}

TEST(IndexFileFrameSource, GivesNoSizeForOffsetsGoingBackOrPastTheMedia) {
  pelisk_test::BuiltComponents components;
  test_support::TempDir dir;
  const std::string path = WriteMix(dir, IndexOf({mix_test::Entry(0, 0, "I", 100), mix_test::Entry(1, 2, "B", 50),
                                                  mix_test::Entry(2, 1, "P", 400), mix_test::Entry(3, 3, "IDR", 900)}));
  CIndexFileFrameSource source;
  ASSERT_EQ(source.Open(path, 1000), S_OK);
  EXPECT_EQ(source.StreamText(), "/media/a.m2v");
  ASSERT_EQ(source.GetFrameCount(), 4);
  EXPECT_EQ(source.GetSize(0), 0);    // the next picture lies before it
  EXPECT_EQ(source.GetSize(1), 350);
  EXPECT_EQ(source.GetSize(2), 500);
  EXPECT_EQ(source.GetSize(3), 100);  // up to the end of the media
  EXPECT_EQ(source.GetFrameType(0), 0);
  EXPECT_EQ(source.GetFrameType(1), 2);
  EXPECT_EQ(source.GetFrameType(2), 1);
  EXPECT_EQ(source.GetFrameType(3), 0);
  EXPECT_EQ(source.GetNumber(1), 2);
  EXPECT_EQ(source.GetTime(2), 2);

  CIndexFileFrameSource shorter;
  ASSERT_EQ(shorter.Open(path, 800), S_OK);
  EXPECT_EQ(shorter.GetSize(2), 0);  // the media is shorter than the index says
  EXPECT_EQ(shorter.GetSize(3), 0);
}

TEST(IndexFileFrameSource, GivesNoSizeForAnOffsetBeforeTheFileStart) {
  pelisk_test::BuiltComponents components;
  test_support::TempDir dir;
  // A damaged entry: the distance to the next one would not fit 64 bits.
  const std::string path = WriteMix(dir, IndexOf({mix_test::Entry(0, 0, "I", INT64_MIN + 5),
                                                  mix_test::Entry(1, 1, "P", 634), mix_test::Entry(2, 2, "P", -1)}));
  CIndexFileFrameSource source;
  ASSERT_EQ(source.Open(path, 1000), S_OK);
  ASSERT_EQ(source.GetFrameCount(), 3);
  EXPECT_EQ(source.GetSize(0), 0);
  EXPECT_EQ(source.GetSize(1), 0);  // the next picture lies before it
  EXPECT_EQ(source.GetSize(2), 0);
}

TEST(IndexFileFrameSource, HoldsADamagedEntrysTimeWithinWhatTimesCanBe) {
  pelisk_test::BuiltComponents components;
  test_support::TempDir dir;
  const std::string path = WriteMix(dir, IndexOf({mix_test::Entry(INT64_MIN, 0, "I", 0),
                                                  mix_test::Entry(INT64_MAX, 1, "P", 300),
                                                  mix_test::Entry(0, 2, "P", 600)}));
  CIndexFileFrameSource source;
  ASSERT_EQ(source.Open(path, 1000), S_OK);
  EXPECT_EQ(source.GetTime(0), -kIndexTimeLimit);
  EXPECT_EQ(source.GetTime(1), kIndexTimeLimit);
  EXPECT_EQ(source.GetTime(2), 0);
  // The picture list works out differences of these times.
  FrameList list;
  list.Build(source, kStreamMpeg, nullptr);
  list.BuildMaps(nullptr);
  list.CheckVariableFrameRate();
  EXPECT_TRUE(list.figures.variableFrameRate);
}

TEST(IndexFileFrameSource, RefusesAnIndexOfOtherEntriesAndFilesThatAreNoIndex) {
  pelisk_test::BuiltComponents components;
  test_support::TempDir dir;
  const GUID other = MakeGuid("{E6EC4B80-3952-4BB5-8BE9-826D48A025C8}");
  CIndexFileFrameSource source;
  EXPECT_EQ(source.Open(WriteMix(dir, IndexOf(mix_test::Entries(3), other)), 1000), E_FAIL);
  EXPECT_EQ(source.Open(test_support::TestDataPath("refuse.mkv"), 1000), E_FAIL);
  EXPECT_EQ(source.Open(test_support::TestDataPath("refuse_random.bin"), 1000), E_FAIL);
  EXPECT_EQ(source.Open(test_support::TestDataPath("refuse_empty.bin"), 1000), E_FAIL);
  EXPECT_TRUE(FAILED(source.Open(dir.File("missing.vlmix"), 1000)));
  EXPECT_FALSE(source.IsOpen());
  std::string media = "unchanged";
  EXPECT_EQ(source.OpenIndexFile(test_support::TestDataPath("ves_mpeg2.m2v"), &media), E_FAIL);
  EXPECT_EQ(media, "");
  // The second entry structure reads every picture as I.
  ASSERT_EQ(source.Open(WriteMix(dir, IndexOf(mix_test::Entries(3), MpegMIX::MIX_ENTRY_I)), 1000), S_OK);
  EXPECT_EQ(source.GetFrameCount(), 3);
}

TEST(MixHeaderCheck, RefusesLayoutsThatDoNotEndWithTheFile) {
  test_support::TempDir dir;
  const Bytes good = IndexOf(mix_test::Entries(3));
  EXPECT_EQ(CheckMixIndexFile(WriteMix(dir, good)), S_OK);
  Bytes cut(good.begin(), good.end() - 1);
  EXPECT_EQ(CheckMixIndexFile(WriteMix(dir, cut)), E_FAIL);
  Bytes longer = good;
  longer.push_back(0);
  EXPECT_EQ(CheckMixIndexFile(WriteMix(dir, longer)), E_FAIL);
  Bytes headerOnly = mix_test::FileHeaderW(u"/media/a.m2v", u"MVOS", 0);
  EXPECT_EQ(CheckMixIndexFile(WriteMix(dir, headerOnly)), E_FAIL);
  Bytes old = mix_test::FileHeaderA("/media/a.m2v", "MVOS", 1);
  mix_test::AppendIndex(old, mix_test::Descriptor(), mix_test::Entries(2));
  EXPECT_EQ(CheckMixIndexFile(WriteMix(dir, old)), S_OK);
  EXPECT_EQ(CheckMixIndexFile(WriteMix(dir, mix_test::MixedIndexFile())), S_OK);
}

TEST(MixHeaderCheck, RefusesAHugeFileAfterItsHeaders) {
  test_support::TempDir dir;
  // A real index header, then 20 GB that the layout does not describe (a
  // sparse file: nothing of it is written).
  const std::string path = WriteMix(dir, IndexOf(mix_test::Entries(3)));
  std::filesystem::resize_file(path, 20'000'000'000);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(CheckMixIndexFile(path), E_FAIL);
  pelisk_test::BuiltComponents components;
  CIndexFileFrameSource source;
  EXPECT_EQ(source.Open(path, 1000), E_FAIL);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
}

}  // namespace
