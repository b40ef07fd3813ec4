// Recognising foreign containers by their first bytes: the committed files
// FFmpeg wrote, and the length limits of each rule.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "spl/container_check.h"
#include "tests/support/test_data.h"

namespace {

struct FileCase {
  const char* file;
  bool foreign;
};

class ContainerCheckFile : public testing::TestWithParam<FileCase> {};

// The empty file is part of the list, so the check must cope with a size of 0.
TEST_P(ContainerCheckFile, TellsContainersFromStreams) {
  const std::vector<uint8_t> bytes = test_support::ReadTestData(GetParam().file);
  EXPECT_EQ(SPL::IsForeignContainer(bytes.data(), bytes.size()), GetParam().foreign);
}

// False only means that no known signature was found: the random and the empty file give it just
// as the real streams do.
INSTANTIATE_TEST_SUITE_P(Fixtures, ContainerCheckFile,
                         testing::Values(FileCase{"refuse.avi", true}, FileCase{"refuse.mkv", true},
                                         FileCase{"refuse.mp4", true}, FileCase{"refuse.asf", true},
                                         FileCase{"refuse.ogg", true}, FileCase{"avi_mpeg4.avi", true},
                                         FileCase{"mp4_h264_aac.mp4", true}, FileCase{"mp4_mpeg4_aac.mp4", true},
                                         FileCase{"ves_mpeg2.m2v", false}, FileCase{"ts_mpeg2_mp2.ts", false},
                                         FileCase{"ps_mp2.vob", false}, FileCase{"es_h264.264", false},
                                         FileCase{"a_aac.aac", false}, FileCase{"refuse_random.bin", false},
                                         FileCase{"refuse_empty.bin", false}),
                         [](const auto& info) {
                           // GoogleTest allows only letters, digits and underscores in a test
                           // name, so "refuse.avi" becomes "refuse_avi".
                           std::string name;
                           for (const char* p = info.param.file; *p; ++p)
                             name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                           return name;
                         });

struct BytesCase {
  const char* name;
  // A std::string because it carries its length and can hold zero bytes, which many of the
  // signatures contain.
  std::string bytes;
  bool foreign;
};

class ContainerCheckBytes : public testing::TestWithParam<BytesCase> {};

TEST_P(ContainerCheckBytes, AppliesEachRuleFromItsLength) {
  const std::string& b = GetParam().bytes;
  EXPECT_EQ(SPL::IsForeignContainer(reinterpret_cast<const uint8_t*>(b.data()), b.size()), GetParam().foreign);
}

// The explicit length is needed because the eleventh byte is zero: without it the string would end
// after ten bytes.
const std::string kAsfGuid("\x30\x26\xB2\x75\x8E\x66\xCF\x11\xA6\xD9\x00\xAA\x00\x62\xCE\x6C", 16);

// The cases come in pairs around a limit: four bytes are enough for RIFF and EBML, while the ASF
// and Ogg cases pass with 16 bytes and fail with 15. A box has its type in bytes 4 to 7, after the
// size, so "ftyp" at byte 0 does not count. The literals are split after a hex escape because the
// escape would otherwise take in following letters that are hex digits, such as the f of "ftyp" or
// the "abcd". Literals with zero bytes need their length spelled out.
INSTANTIATE_TEST_SUITE_P(
    Rules, ContainerCheckBytes,
    testing::Values(BytesCase{"RiffInFourBytes", "RIFF", true},
                    BytesCase{"ThreeBytesAreNothing", "RIF", false},
                    BytesCase{"EbmlInFourBytes", "\x1A\x45\xDF\xA3", true},
                    BytesCase{"AsfGuid", kAsfGuid, true},
                    BytesCase{"AsfGuidOneByteShort", kAsfGuid.substr(0, 15), false},
                    BytesCase{"AsfGuidWithOneWrongByte", kAsfGuid.substr(0, 15) + "\x6D", false},
                    BytesCase{"FtypBoxOfSixteenBytes", std::string("\0\0\0\x10" "ftypisom\0\0\0\0", 16), true},
                    BytesCase{"FtypBoxInTenBytesIsTooShort", std::string("\0\0\0\x10" "ftypis", 10), false},
                    BytesCase{"MdatBox", std::string("\0\0\0\x08" "mdat" "\0\0\0\0\0\0\0\0", 16), true},
                    BytesCase{"SkipBox", std::string("\0\0\0\x08" "skip" "\0\0\0\0\0\0\0\0", 16), true},
                    BytesCase{"UnknownBoxType", std::string("\0\0\0\x08" "abcd" "\0\0\0\0\0\0\0\0", 16), false},
                    BytesCase{"BoxTypeAtTheStartIsNotABox", std::string("ftyp" "\0\0\0\0\0\0\0\0\0\0\0\0", 16), false},
                    BytesCase{"OggOfSixteenBytes", std::string("OggS\0\x02\0\0\0\0\0\0\0\0\0\0", 16), true},
                    BytesCase{"OggInFifteenBytesIsTooShort", std::string("OggS\0\x02\0\0\0\0\0\0\0\0\0", 15), false},
                    BytesCase{"MpegStartCode", std::string("\0\0\x01\xB3" "\x16\0\x12\x13\0\0\0\0\0\0\0\0", 16), false}),
    [](const auto& info) { return std::string(info.param.name); });

// The size is not 0 on purpose: the pointer itself has to be checked before the first byte is
// read.
TEST(ContainerCheck, NullDataIsNoContainer) { EXPECT_FALSE(SPL::IsForeignContainer(nullptr, 100)); }

}  // namespace
