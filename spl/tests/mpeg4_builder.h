#pragma once
// MPEG-4 visual headers built bit by bit, for the layers no encoder at hand
// writes (shape, sprites, FGS, complexity estimation, newpred, layers
// without a verid of their own). Every function returns whole units: the
// start code, the fields, MPEG-4 stuffing (a 0 and 1s) to the byte boundary.

#include <cstdint>
#include <utility>
#include <vector>

#include "spl/tests/ves_builder.h"  // Concat

namespace spl_test {

struct Mpeg4VolFields {
  uint32_t startCode = 0x20, randomAccessible = 0, typeIndication = 1, isIdentifier = 1, verid = 1, priority = 1;
  uint32_t aspect = 1, parWidth = 0, parHeight = 0;
  uint32_t controlParameters = 0, chroma = 1, lowDelay = 0, vbv = 0, firstHalfBitRate = 0, latterHalfBitRate = 0,
           firstHalfVbvBufferSize = 0, latterHalfVbvBufferSize = 0, firstHalfVbvOccupancy = 0,
           latterHalfVbvOccupancy = 0;
  uint32_t shape = 0, shapeExtension = 0, resolution = 25, fixedRate = 0, fixedIncrement = 0;
  // The value of every marker bit the layer tests (the others are written as 1).
  uint32_t marker = 1;
  uint32_t width = 352, height = 288, interlaced = 0, obmcDisable = 1, sprite = 0;
  uint32_t spriteWidth = 0, spriteHeight = 0, spriteLeft = 0, spriteTop = 0, warpingPoints = 0, warpingAccuracy = 0,
           brightnessChange = 0, lowLatency = 0;
  uint32_t sadctDisable = 1, not8Bit = 0, quantPrecision = 5, bitsPerPixel = 8;
  uint32_t noGrayQuantUpdate = 0, compositionMethod = 0, linearComposition = 0;
  uint32_t quantType = 0;
  // Loaded when not empty; written as given (a 0 value ends a matrix early).
  std::vector<uint8_t> intraMatrix = {}, nonIntraMatrix = {};
  // Grayscale layers: per auxiliary component, its intra and non-intra matrix.
  std::vector<std::vector<uint8_t>> grayMatrices = {};
  uint32_t quarterSample = 0;
  uint32_t complexityDisable = 1, estimationMethod = 0, shapeCeDisable = 1, shapeFlags = 0,
           texture1Disable = 1, texture1Flags = 0, texture2Disable = 1, texture2Flags = 0, motionDisable = 1,
           motionFlags = 0, version2Disable = 1, version2Flags = 0;
  uint32_t resyncDisable = 1, dataPartitioned = 0, reversibleVlc = 0, newpred = 0, upstreamMessageType = 0,
           segmentType = 0, reducedResolution = 0;
  uint32_t scalability = 0, hierarchyType = 0, refLayerId = 0, refSamplingDirec = 0, horN = 1, horM = 1, vertN = 1,
           vertM = 1, enhancementType = 0, useRefShape = 0, useRefTexture = 0, shapeHorN = 1, shapeHorM = 1,
           shapeVertN = 1, shapeVertM = 1;
  // Fine Granularity Scalable layers (typeIndication 18).
  uint32_t fgsLayerType = 1, fgsPriority = 0, fgsRefLayerId = 0, fgsWeighting = 0, fgsLoad = 0, fgstWeighting = 0,
           fgstLoad = 0, fgsResyncDisable = 0;
};

struct Mpeg4VopFields {
  uint32_t type = 0, moduloTimeBase = 0, marker = 1, increment = 0, coded = 1;
  uint32_t vopId = 0, idIndication = 0, idForPrediction = 0, roundingType = 0, reducedResolution = 0;
  uint32_t width = 0, height = 0, horizontalRef = 0, verticalRef = 0, backgroundComposition = 0,
           changeConvRatioDisable = 0, constantAlpha = 0, constantAlphaValue = 0;
  uint32_t intraDcVlcThr = 0;
  // Written only when quant is set (>= 0): the interlace flags, the GMC
  // trajectory of an S-VOP (du, dv of each point: dmv_length, dmv_code,
  // marker), vop_quant and the f_codes of the coding type.
  int32_t quant = -1;
  uint32_t topFieldFirst = 0, alternateScan = 0, fcodeForward = 1, fcodeBackward = 1;
  std::vector<std::pair<uint32_t, uint32_t>> trajectory = {};  // per component: (dmv_length, dmv_code)
  uint32_t dataBytes = 16;  // stand-in macroblock data
};

struct Mpeg4VoFields {
  uint32_t isIdentifier = 0, verid = 1, priority = 1, type = 1, signalType = 0, format = 5, range = 0,
           colourDescription = 0, primaries = 1, transfer = 1, matrix = 1;
};

// verid: the layer's effective verid (its own, or its visual object's).
std::vector<uint8_t> Mpeg4VolBytes(const Mpeg4VolFields& f, uint32_t verid);
inline std::vector<uint8_t> Mpeg4VolBytes(const Mpeg4VolFields& f) {
  return Mpeg4VolBytes(f, f.isIdentifier ? f.verid : 1);
}
std::vector<uint8_t> Mpeg4VopBytes(const Mpeg4VopFields& f, const Mpeg4VolFields& vol);
std::vector<uint8_t> Mpeg4VoBytes(const Mpeg4VoFields& f = {});
std::vector<uint8_t> Mpeg4VosBytes(uint32_t profileAndLevel);
std::vector<uint8_t> Mpeg4GovBytes(uint32_t hours, uint32_t minutes, uint32_t seconds, uint32_t closed,
                                   uint32_t broken, uint32_t marker = 1);
std::vector<uint8_t> Mpeg4VideoObjectBytes(uint32_t id = 0);
std::vector<uint8_t> Mpeg4UserDataBytes();

}  // namespace spl_test
