// The raw-video source's parameter record and what the filter accepts
// through it, through IFileSourceFilter and through IPersistStream.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "outside/rawsource/raw_picture_file.h"
#include "outside/rawsource/raw_source_config.h"
#include "outside/rawsource/tests/raw_source_harness.h"
#include "platform/com/memory_stream.h"
#include "platform/com/task_mem.h"
#include "platform/dshow/errors.h"
#include "platform/text/utf.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_data.h"

namespace {

using namespace outside;
using namespace rawsource_test;

const std::string kCifUyvy = "sablemere/cif422_ref.uyvy";  // 3 pictures of 352 x 288

// Puts the value together byte by byte, lowest first, so the layout check does not depend on the
// byte order of the host: 60 01 00 00 (hex) gives 352. The four bytes from `at` must lie inside
// the record.
uint32_t U32At(const RawSourceRecord& r, size_t at) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= uint32_t(r[at + i]) << (8 * i);
  return v;
}

// Fills the file with a pattern (i * 31 + seed, cut to 8 bits) that repeats every 256 bytes. A
// size of 0 still creates the file, which the empty.yuv case needs.
void WriteFile(const std::string& path, size_t bytes, uint8_t seed = 1) {
  std::ofstream out(path, std::ios::binary);
  for (size_t i = 0; i < bytes; ++i) out.put(char(uint8_t(i * 31 + seed)));
}

// The path stays empty, so writing these parameters to a source keeps whatever file it already
// has. In UYVY one such picture takes 352 * 288 * 2 = 202752 bytes.
RawSourceParameters Cif(int32_t format = kRawFormatUyvy) {
  RawSourceParameters p;
  p.width = 352;
  p.height = 288;
  p.frameRate = 50.0;
  p.formatCode = format;
  return p;
}

TEST(RawSourceRecord, FieldsSitAtTheirOffsetsLittleEndian) {
  RawSourceParameters p = Cif();
  p.path = "/data/clip.uyvy";
  const RawSourceRecord r = WriteRawSourceRecord(p);
  EXPECT_EQ(U32At(r, 0), 352u);
  EXPECT_EQ(U32At(r, 4), 288u);
  double rate = 0;
  std::memcpy(&rate, &r[8], 8);  // x86-64 is little-endian, like the record
  EXPECT_EQ(rate, 50.0);
  // Nothing set above supplies the words at 16, 20, 24 and 32, so these checks pin what the writer
  // puts there by itself. A change to one of them changes the record for everyone who reads it.
  EXPECT_EQ(U32At(r, 16), 0u);
  EXPECT_EQ(U32At(r, 20), 0x7FFFFFFFu);
  EXPECT_EQ(U32At(r, 24), 0u);
  EXPECT_EQ(U32At(r, 28), 8u);
  EXPECT_EQ(U32At(r, 32), 1u);
  // The string is built up to the first NUL, so this also relies on the writer ending the path
  // inside its field.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&r[36])), p.path);

  const RawSourceParameters back = ReadRawSourceRecord(r.data());
  EXPECT_EQ(back.width, 352);
  EXPECT_EQ(back.height, 288);
  EXPECT_EQ(back.frameRate, 50.0);
  EXPECT_EQ(back.formatCode, 8);
  EXPECT_EQ(back.path, p.path);
}

// A path is written whole or not at all: a cut one names another file.
TEST(RawSourceRecord, PathTooLongForTheFieldIsLeftOut) {
  RawSourceParameters p = Cif();
  p.path = "/" + std::string(258, 'a');  // 259 bytes and the NUL: fits
  EXPECT_EQ(ReadRawSourceRecord(WriteRawSourceRecord(p).data()).path, p.path);
  // One byte more makes 260, which fills the field and leaves no room for the NUL.
  p.path += "b";
  EXPECT_EQ(ReadRawSourceRecord(WriteRawSourceRecord(p).data()).path, "");
}

TEST(RawSourceRecord, UnterminatedPathEndsAtTheFieldsEnd) {
  RawSourceRecord r = WriteRawSourceRecord(Cif());
  // Overwrites the whole field, bytes 36 to 295, so no NUL is left in it. The reader has to stop
  // by the field's size; looking for a terminator alone would run past the record.
  std::memset(&r[36], 'x', 260);
  EXPECT_EQ(ReadRawSourceRecord(r.data()).path, std::string(260, 'x'));
}

TEST(RawVideoSource, UyvyCifRecordReadsBackWithThePath) {
  const std::string path = test_support::TestDataPath(kCifUyvy);
  ComPtr<IBaseFilter> source = NewRawSource();
  RawSourceParameters p = Cif();
  p.path = path;
  ASSERT_EQ(WriteParameters(source.Get(), p), S_OK);
  const RawSourceParameters back = ReadParameters(source.Get());
  EXPECT_EQ(back.width, 352);
  EXPECT_EQ(back.height, 288);
  EXPECT_EQ(back.frameRate, 50.0);
  EXPECT_EQ(back.formatCode, 8);
  EXPECT_EQ(back.path, path);

  // No Load call was made: the path in the record alone is enough for IFileSourceFilter to name
  // the file.
  EXPECT_EQ(CurrentFile(source.Get()), path);
}

TEST(RawVideoSource, StartsWithoutSizeOrFile) {
  ComPtr<IBaseFilter> source = NewRawSource();
  const RawSourceParameters p = ReadParameters(source.Get());
  EXPECT_EQ(p.width, 0);
  EXPECT_EQ(p.height, 0);
  EXPECT_EQ(p.path, "");
  int64_t trailing = -1;
  // Without a picture size and a file there is nothing to count, so the call must fail and not
  // report 0 trailing bytes.
  EXPECT_TRUE(FAILED(ConfigOf(source.Get())->GetTrailingBytes(&trailing)));
}

struct RefusedCase {
  const char* name;
  int32_t width, height;
  double rate;
  int32_t format;
};
// GoogleTest finds this overload by argument lookup and prints the case's name in place of the
// struct's raw bytes.
void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

class RefusedParameters : public testing::TestWithParam<RefusedCase> {};

// Refused with nothing changed: the earlier parameters stay.
TEST_P(RefusedParameters, AreRefusedAndChangeNothing) {
  const RefusedCase& c = GetParam();
  ComPtr<IBaseFilter> source = NewRawSource();
  ASSERT_EQ(LoadFile(source.Get(), test_support::TestDataPath(kCifUyvy)), S_OK);
  ASSERT_EQ(WriteParameters(source.Get(), Cif()), S_OK);
  // The path of the refused record stays empty, so the file loaded above is kept and only the
  // numbers can be the cause of the refusal.
  RawSourceParameters bad;
  bad.width = c.width;
  bad.height = c.height;
  bad.frameRate = c.rate;
  bad.formatCode = c.format;
  EXPECT_EQ(WriteParameters(source.Get(), bad), E_INVALIDARG);
  const RawSourceParameters now = ReadParameters(source.Get());
  EXPECT_EQ(now.width, 352);
  EXPECT_EQ(now.height, 288);
  EXPECT_EQ(now.formatCode, kRawFormatUyvy);
}

// Each row spoils one value of an otherwise valid 352 x 288 record at 50 pictures a second. 16386
// is even, so those rows fail for size and not for oddness. The odd height is tried with UYVY,
// whose chroma is not shared between lines: the rule holds there too. A 16386 x 288 YV12 picture
// (7078752 bytes) is also larger than the loaded file, yet E_INVALIDARG is expected, so the values
// have to be judged before the file's length.
const RefusedCase kRefused[] = {
    {"width0", 0, 288, 50, kRawFormatYv12},
    {"height0", 352, 0, 50, kRawFormatYv12},
    {"negative", -352, 288, 50, kRawFormatYv12},
    {"oddWidth", 351, 288, 50, kRawFormatYv12},
    {"oddHeight", 352, 287, 50, kRawFormatUyvy},
    {"tooWide", 16386, 288, 50, kRawFormatYv12},
    {"tooHigh", 352, 16386, 50, kRawFormatYv12},
    {"unknownFormat", 352, 288, 50, 3},
    {"rate0", 352, 288, 0, kRawFormatYv12},
    {"rateNegative", 352, 288, -25, kRawFormatYv12},
    {"rateNaN", 352, 288, std::nan(""), kRawFormatYv12},
    {"rateInfinite", 352, 288, INFINITY, kRawFormatYv12},
};
// The names become part of the test names, so they must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, RefusedParameters, testing::ValuesIn(kRefused),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RawVideoSource, LargestSideIsAccepted) {
  ComPtr<IBaseFilter> source = NewRawSource();
  RawSourceParameters p = Cif(kRawFormatYv12);
  p.width = kRawMaxSide;
  // With no file loaded only the limits on the sides are tested. A height of 2 keeps the picture
  // small and even.
  p.height = 2;
  EXPECT_EQ(WriteParameters(source.Get(), p), S_OK);
}

// Stamps come from the picture number and stop at the largest time.
TEST(RawPictureTime, IsExactAtTheRateAndSaturates) {
  // Times are in units of 100 ns: at 50 pictures a second each lasts 200000, so picture 3 starts
  // at 600000.
  EXPECT_EQ(RawPictureTime(3, 50.0), 600000);
  EXPECT_EQ(RawPictureTime(1, 29.97), 333667);
  // Summing rounded durations would fail here: 30000 times 333667 is 10010010000, which is 1 ms
  // more than the exact 1001 seconds. The time has to be computed from the picture number in one
  // step.
  EXPECT_EQ(RawPictureTime(30000, 30000.0 / 1001), 1001 * UNITS);
  // About 4.6e18 pictures of a million seconds each go far beyond 64 bits, so the result must be
  // clamped before it is converted to an integer.
  EXPECT_EQ(RawPictureTime(INT64_MAX / 2, 1e-6), MAX_TIME);
}

TEST(RawVideoSource, FilesThatCannotPlayAreRefused) {
  test_support::TempDir dir;
  ComPtr<IBaseFilter> source = NewRawSource();
  EXPECT_TRUE(FAILED(LoadFile(source.Get(), dir.File("absent.yuv"))));
  EXPECT_TRUE(FAILED(LoadFile(source.Get(), dir.Path())));  // a directory
  EXPECT_EQ(ReadParameters(source.Get()).path, "");

  // Shorter than one picture, whichever comes first: the size or the file.
  WriteFile(dir.File("empty.yuv"), 0);
  // One byte less than a 352 x 288 UYVY picture, the nearest length that must still be refused.
  WriteFile(dir.File("short.yuv"), 352 * 288 * 2 - 1);
  for (const char* name : {"empty.yuv", "short.yuv"}) {
    SCOPED_TRACE(name);
    ComPtr<IBaseFilter> sized = NewRawSource();
    ASSERT_EQ(WriteParameters(sized.Get(), Cif()), S_OK);
    EXPECT_EQ(LoadFile(sized.Get(), dir.File(name)), VFW_E_INVALID_FILE_FORMAT);
    ComPtr<IBaseFilter> loaded = NewRawSource();
    // With no size set yet the file cannot be judged, so Load accepts it. The refusal comes from
    // SetParameters, once both size and file are known.
    ASSERT_EQ(LoadFile(loaded.Get(), dir.File(name)), S_OK);
    EXPECT_EQ(WriteParameters(loaded.Get(), Cif()), VFW_E_INVALID_FILE_FORMAT);
    RawSourceParameters withPath = Cif();
    withPath.path = dir.File(name);
    EXPECT_EQ(WriteParameters(NewRawSource().Get(), withPath), VFW_E_INVALID_FILE_FORMAT);
  }
}

TEST(RawVideoSource, TrailingBytesOfACutFileAreCounted) {
  test_support::TempDir dir;
  // The format below is left at its default, and this size fits it: 4608 bytes a picture, so a
  // file of 10216 bytes holds two pictures and 1000 bytes over.
  const size_t picture = 64 * 48 * 3 / 2;
  WriteFile(dir.File("cut.yuv"), 2 * picture + 1000);
  ComPtr<IBaseFilter> source = NewRawSource();
  RawSourceParameters p;
  p.width = 64;
  p.height = 48;
  p.path = dir.File("cut.yuv");
  ASSERT_EQ(WriteParameters(source.Get(), p), S_OK);
  int64_t trailing = 0;
  ASSERT_EQ(ConfigOf(source.Get())->GetTrailingBytes(&trailing), S_OK);
  EXPECT_EQ(trailing, 1000);
}

// Long paths with characters outside ASCII go in whole through Load; the
// record, which holds 259 bytes, then names no file rather than a wrong one.
TEST(RawVideoSource, LongNonAsciiPathLoadsWhole) {
  test_support::TempDir dir;
  std::string path = dir.Path();
  const std::string part = "Größe-Ωмега-画像-";  // 2- and 3-byte characters
  // The length comes from nesting, as a single name may not be that long on common file systems.
  // Each directory is made before the next is added, because create_directory makes one level
  // only.
  while (path.size() < 300 - 12) {
    path += "/" + part;
    std::filesystem::create_directory(path);
  }
  path += "/qcif.yuv";
  std::filesystem::copy_file(test_support::TestDataPath("rawplayer/qcif_yv12.yuv"), path);
  ASSERT_GE(path.size(), 300u);

  ComPtr<IBaseFilter> source = NewRawSource();
  ASSERT_EQ(LoadFile(source.Get(), path), S_OK);
  RawSourceParameters p;
  p.width = 176;
  p.height = 144;
  ASSERT_EQ(WriteParameters(source.Get(), p), S_OK);  // an empty path keeps the file
  EXPECT_EQ(CurrentFile(source.Get()), path);
  EXPECT_EQ(ReadParameters(source.Get()).path, "");
}

TEST(RawVideoSource, SavedParametersLoadIntoAnotherSource) {
  ComPtr<IBaseFilter> source = NewRawSource();
  RawSourceParameters p = Cif(kRawFormatYv12R);
  p.frameRate = 29.97;
  ASSERT_EQ(WriteParameters(source.Get(), p), S_OK);
  ComPtr<IPersistStream> saved;
  ASSERT_EQ(source.As(&saved), S_OK);
  ComPtr<IStream> stream;
  ASSERT_EQ(CreateMemoryStream(stream.ReleaseAndGetAddressOf()), S_OK);
  ASSERT_EQ(saved->Save(stream.Get(), TRUE), S_OK);

  ComPtr<IBaseFilter> other = NewRawSource();
  ComPtr<IPersistStream> loaded;
  ASSERT_EQ(other.As(&loaded), S_OK);
  // Save leaves the stream's position after the data it wrote, so without going back to the start
  // Load would find nothing to read.
  stream->Seek(0, STREAM_SEEK_SET, nullptr);
  ASSERT_EQ(loaded->Load(stream.Get()), S_OK);
  const RawSourceParameters back = ReadParameters(other.Get());
  EXPECT_EQ(back.width, 352);
  EXPECT_EQ(back.height, 288);
  EXPECT_EQ(back.frameRate, 29.97);
  EXPECT_EQ(back.formatCode, kRawFormatYv12R);

  // A cut image is refused.
  ComPtr<IStream> cut;
  // Ten bytes cannot hold a record, whose path field alone takes 260.
  ASSERT_EQ(CreateMemoryStream(cut.ReleaseAndGetAddressOf(), std::vector<uint8_t>(10, 0)), S_OK);
  EXPECT_EQ(loaded->Load(cut.Get()), VFW_E_INVALID_FILE_FORMAT);
}

}  // namespace
