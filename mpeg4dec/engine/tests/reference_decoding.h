#pragma once
// Decoding a fixture two ways for the bit-exactness tests: through the
// engine's core (its own VOP decoder, pictures cropped to I420 as they are
// delivered) and through libavcodec with the simple IDCT, one thread and
// bit-exact flags, so a mismatch can be located to its macroblock.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "mpeg4dec/engine/frame_info.h"
#include "mpeg4dec/engine/picture_hooks.h"

namespace mpeg4dec {
class Mpeg4DecoderCore;
}

namespace mpeg4dec_test {

struct I420Picture {
  int width = 0, height = 0;
  std::vector<uint8_t> samples;  // Y, then U, then V
  std::vector<mpeg4dec::MacroblockInfo> macroblocks;
  int codingType = 0;
  int vopCoded = 1;  // the VopSummary's vop_coded: 0 for the copy a not-coded VOP delivers
  int64_t vopTime100ns = 0;  // the engine's: the time its VOP header gives
};

// Every picture the engine delivers for `stream`, with `idctPrecision`.
std::vector<I420Picture> DecodeWithEngine(const std::vector<uint8_t>& stream, uint32_t idctPrecision);
// Pushes `stream` whole through a new core, then drains it, every delivered
// picture handed to `output`; `setUp`, when given, sees the core before the
// first push (after the IDCT precision is set).
void DecodeWithEngine(const std::vector<uint8_t>& stream, uint32_t idctPrecision, mpeg4dec::OutputHook& output,
                      const std::function<void(mpeg4dec::Mpeg4DecoderCore&)>& setUp = {});
// Every picture libavcodec decodes from the elementary stream file `path`
// (by its extension as LavcCodecOfFile reads it, H.263 where that knows none).
std::vector<I420Picture> DecodeWithLibavcodec(const std::string& path, bool bitexact = true);

// The hex MD5 of the picture's samples, as framemd5 prints it.
std::string PictureMd5(const I420Picture& picture);
// The hashes of a framemd5 file, in order.
std::vector<std::string> ReadFrameMd5(const std::string& path);
// The same with each picture's time: its pts in the file's time base
// (timeBaseNum / timeBaseDen seconds), and in seconds.
struct FrameMd5Entry {
  int64_t pts = 0, timeBaseNum = 0, timeBaseDen = 0;
  double seconds = 0;
  std::string hash;
};
std::vector<FrameMd5Entry> ReadFrameMd5Entries(const std::string& path);

// PSNR of all three planes together (99 for equal pictures).
double Psnr(const I420Picture& a, const I420Picture& b);
// "picture N, macroblock (col, row), PSNR x dB" of the first difference, or
// empty when the pictures are equal.
std::string FirstDifference(int index, const I420Picture& ours, const I420Picture& theirs);

// The first difference between the engine's picture `picture` of a
// hand-built stream and libavcodec's, which decodes it from a file named
// `name` (its extension picks the decoder); empty when they are equal, a
// note when either does not decode `pictures` pictures. The engine's
// pictures go to `ours` when given.
std::string DifferenceFromLibavcodec(const std::vector<uint8_t>& stream, const std::string& name, size_t picture,
                                     size_t pictures, std::vector<I420Picture>* ours = nullptr);

// Checks the engine's pictures of fixture `file` against its framemd5
// oracle: a failure for a count mismatch, and for the first picture that
// differs, where it differs from libavcodec's decoding of the fixture.
void ExpectBitExactWithOracle(const std::vector<I420Picture>& ours, const std::string& file);
// Checks each picture against the hashes of a framemd5 file, picture by
// picture.
void ExpectFrameMd5s(const std::vector<I420Picture>& ours, const std::string& framemd5Path);

// A test name made of a fixture's file name.
std::string FileTestName(const std::string& file);

}  // namespace mpeg4dec_test
