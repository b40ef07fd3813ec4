#pragma once
// MPEG-1/2 video headers built bit by bit, for cases no encoder writes.
// Every function returns whole bytes: the start code, the fields, zero bits
// to the byte boundary.

#include <cstdint>
#include <vector>

namespace spl_test {

struct SeqHdrFields {
  uint32_t width = 352, height = 288, aspect = 1, frameRateCode = 3, bitRate = 1000, marker = 1, vbv = 20,
           constrained = 0;
  std::vector<uint8_t> intraMatrix = {};     // 64 bytes when loaded
  std::vector<uint8_t> nonIntraMatrix = {};  // 64 bytes when loaded
};
struct SeqExtFields {
  uint32_t profileAndLevel = 0x48, progressive = 1, chroma = 1, hExt = 0, vExt = 0, bitRateExt = 0, marker = 1,
           vbvExt = 0, lowDelay = 0, rateN = 0, rateD = 0;
};
struct GopFields {
  uint32_t drop = 0, hours = 0, minutes = 0, marker = 1, seconds = 0, pictures = 0, closed = 1, broken = 0;
};
struct PictureFields {
  uint32_t temporalReference = 0, type = 1, vbvDelay = 0xFFFF, fullPelForward = 0, forwardCode = 7,
           fullPelBackward = 0, backwardCode = 7;
};
struct PictureCodingExtFields {
  uint32_t fCode[4] = {15, 15, 15, 15};
  uint32_t dcPrecision = 0, structure = 3, topFieldFirst = 0, framePredDct = 1, concealment = 0, qScaleType = 0,
           intraVlc = 0, alternateScan = 0, repeatFirstField = 0, chroma420 = 1, progressiveFrame = 1, composite = 0,
           vAxis = 0, fieldSequence = 0, subCarrier = 0, burstAmplitude = 0, subCarrierPhase = 0;
};
struct SeqDisplayExtFields {
  uint32_t videoFormat = 5, colourDescription = 0, primaries = 1, transfer = 1, matrix = 1, displayWidth = 352,
           marker = 1, displayHeight = 288;
};

std::vector<uint8_t> SeqHdrBytes(const SeqHdrFields& f = {});
std::vector<uint8_t> SeqExtBytes(const SeqExtFields& f = {});
std::vector<uint8_t> GopBytes(const GopFields& f = {});
std::vector<uint8_t> PictureBytes(const PictureFields& f = {});
std::vector<uint8_t> PictureCodingExtBytes(const PictureCodingExtFields& f = {});
std::vector<uint8_t> SeqDisplayExtBytes(const SeqDisplayExtFields& f = {});
std::vector<uint8_t> UserDataBytes();
// An extension with another identifier and a few bytes.
std::vector<uint8_t> ExtensionBytes(uint32_t id);
// A slice of the given row with some coded-looking bytes.
std::vector<uint8_t> SliceBytes(uint32_t row);
std::vector<uint8_t> SequenceEndBytes();

std::vector<uint8_t> Concat(const std::vector<std::vector<uint8_t>>& parts);

}  // namespace spl_test
