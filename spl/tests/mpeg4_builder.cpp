/*
 * Turns plain structs of field values into MPEG-4 visual header units, one byte vector per unit.
 * The functions that code bit fields write them in syntax order into a BitWriter, with helpers for
 * the longer optional parts, and hand it to Unit, which stuffs it and puts the start code in
 * front. Values are not checked, so their ranges are up to the caller. No state is kept between
 * calls: which fields a VOP has depends on its layer, so Mpeg4VopBytes needs the same
 * Mpeg4VolFields the layer before it was built from.
 */
#include "spl/tests/mpeg4_builder.h"

#include <algorithm>

#include "tests/support/bit_writer.h"

namespace spl_test {

namespace {

using test_support::BitWriter;

// Smallest width from 1 to 16 whose power of two reaches the resolution: 25 gives 5 (32 >= 25), 16
// gives 4, and 0 or 1 still gives 1. Layer and VOP must both use it, or every field after the
// increment shifts.
int TimeIncrementBits(uint32_t resolution) {
  int bits = 1;
  while (bits < 16 && (1u << bits) < resolution) ++bits;
  return bits;
}

// next_start_code(): a 0 bit, then 1 bits to the byte boundary.
std::vector<uint8_t> Unit(uint8_t code, BitWriter& payload, uint32_t dataBytes = 0) {
  // Changes the caller's writer. A payload already on a byte boundary still gets a whole stuffing
  // byte, 0x7F. The data bytes come after the stuffing, so they are byte aligned, and without a
  // zero among them they cannot form a start code.
  payload.Bit(false).AlignOnes();
  for (uint32_t i = 0; i < dataBytes; ++i) payload.Bits(i % 2 ? 0xAA : 0x55, 8);
  std::vector<uint8_t> unit = {0x00, 0x00, 0x01, code};
  test_support::Append(unit, payload.Data());
  return unit;
}

// The load flag follows from whether the matrix is empty. No end value is added, so a matrix of
// fewer than 64 values must bring its own 0.
void Matrix(BitWriter& w, const std::vector<uint8_t>& matrix) {
  w.Bit(!matrix.empty());
  for (uint8_t v : matrix) w.Bits(v, 8);
}

void Sprite(BitWriter& w, const Mpeg4VolFields& f) {
  // Only a static sprite (1) has a size, a position and the low latency bit; GMC (2) has just the
  // warping fields.
  if (f.sprite == 1) {
    w.Bits(f.spriteWidth, 13).Bit(true).Bits(f.spriteHeight, 13).Bit(true);
    w.Bits(f.spriteLeft, 13).Bit(true).Bits(f.spriteTop, 13).Bit(true);
  }
  w.Bits(f.warpingPoints, 6).Bits(f.warpingAccuracy, 2).Bit(f.brightnessChange);
  if (f.sprite == 1) w.Bit(f.lowLatency);
}

void ComplexityEstimation(BitWriter& w, const Mpeg4VolFields& f) {
  w.Bits(f.estimationMethod, 2);
  // Methods 2 and 3 end here with no flags; Mpeg4VopBytes tests the same limit before it writes
  // any estimates.
  if (f.estimationMethod > 1) return;
  // The disable bits are inverted: a group's flags follow only when its bit is 0. The fixed 1 bits
  // further down are markers that f.marker does not control.
  w.Bit(f.shapeCeDisable);
  if (!f.shapeCeDisable) w.Bits(f.shapeFlags, 6);
  w.Bit(f.texture1Disable);
  if (!f.texture1Disable) w.Bits(f.texture1Flags, 4);
  w.Bit(true);
  w.Bit(f.texture2Disable);
  if (!f.texture2Disable) w.Bits(f.texture2Flags, 4);
  w.Bit(f.motionDisable);
  if (!f.motionDisable) w.Bits(f.motionFlags, 6);
  w.Bit(true);
  if (f.estimationMethod == 1) {
    w.Bit(f.version2Disable);
    if (!f.version2Disable) w.Bits(f.version2Flags, 2);
  }
}

void Scalability(BitWriter& w, const Mpeg4VolFields& f) {
  w.Bit(f.scalability);
  if (!f.scalability) return;
  w.Bit(f.hierarchyType).Bits(f.refLayerId, 4).Bit(f.refSamplingDirec);
  w.Bits(f.horN, 5).Bits(f.horM, 5).Bits(f.vertN, 5).Bits(f.vertM, 5).Bit(f.enhancementType);
  // The shape sampling factors belong to binary shape with spatial scalability (hierarchyType 0)
  // only.
  if (f.shape == 1 && !f.hierarchyType) {
    w.Bit(f.useRefShape).Bit(f.useRefTexture);
    w.Bits(f.shapeHorN, 5).Bits(f.shapeHorM, 5).Bits(f.shapeVertN, 5).Bits(f.shapeVertM, 5);
  }
}

void FineGranularityLayer(BitWriter& w, const Mpeg4VolFields& f) {
  // This syntax has no verid, shape or VBV fields, so those members are ignored for such a layer.
  w.Bits(f.fgsLayerType, 2).Bits(f.fgsPriority, 3).Bits(f.aspect, 4);
  if (f.aspect == 15) w.Bits(f.parWidth, 8).Bits(f.parHeight, 8);
  w.Bit(f.controlParameters);
  if (f.controlParameters) w.Bits(f.chroma, 2).Bit(f.lowDelay);
  w.Bit(f.marker).Bits(f.resolution, 16).Bit(f.marker).Bit(f.fixedRate);
  if (f.fixedRate) w.Bits(f.fixedIncrement, TimeIncrementBits(f.resolution));
  w.Bit(f.marker).Bits(f.width, 13).Bit(f.marker).Bits(f.height, 13).Bit(f.marker).Bit(f.interlaced);
  // Type 3 carries both the FGS and the FGST parts, so both conditions hold for it.
  const bool fgs = f.fgsLayerType == 1 || f.fgsLayerType == 3;
  const bool fgst = f.fgsLayerType == 2 || f.fgsLayerType == 3;
  // A weighting matrix: 1 bits ended by a 0.
  auto matrices = [&w] {
    for (int i = 0; i < 3; ++i) w.Bits(0x6, 3);
  };
  if (fgst) w.Bits(f.fgsRefLayerId, 4);
  if (fgs) {
    w.Bit(f.fgsWeighting);
    if (f.fgsWeighting) {
      w.Bit(f.fgsLoad);
      if (f.fgsLoad) matrices();
    }
  }
  if (fgst) {
    w.Bit(f.fgstWeighting);
    if (f.fgstWeighting) {
      w.Bit(f.fgstLoad);
      if (f.fgstLoad) matrices();
    }
  }
  w.Bit(f.quarterSample).Bit(f.fgsResyncDisable);
}

}  // namespace

// The parameter verid selects the syntax, while f.verid is only the value coded when isIdentifier
// is set. The two may differ, as for a layer that takes its verid from the visual object.
std::vector<uint8_t> Mpeg4VolBytes(const Mpeg4VolFields& f, uint32_t verid) {
  BitWriter w;
  w.Bit(f.randomAccessible).Bits(f.typeIndication, 8);
  if (f.typeIndication == 18) {
    FineGranularityLayer(w, f);
    return Unit(static_cast<uint8_t>(f.startCode), w);
  }
  w.Bit(f.isIdentifier);
  if (f.isIdentifier) w.Bits(f.verid, 4).Bits(f.priority, 3);
  w.Bits(f.aspect, 4);
  if (f.aspect == 15) w.Bits(f.parWidth, 8).Bits(f.parHeight, 8);
  w.Bit(f.controlParameters);
  if (f.controlParameters) {
    w.Bits(f.chroma, 2).Bit(f.lowDelay).Bit(f.vbv);
    if (f.vbv) {
      w.Bits(f.firstHalfBitRate, 15).Bit(true).Bits(f.latterHalfBitRate, 15).Bit(true);
      // The buffer size is split 15 + 3 bits, and no marker follows the 3-bit half.
      w.Bits(f.firstHalfVbvBufferSize, 15).Bit(true).Bits(f.latterHalfVbvBufferSize, 3);
      w.Bits(f.firstHalfVbvOccupancy, 11).Bit(true).Bits(f.latterHalfVbvOccupancy, 15).Bit(true);
    }
  }
  w.Bits(f.shape, 2);
  if (f.shape == 3 && verid != 1) w.Bits(f.shapeExtension, 4);
  w.Bit(f.marker).Bits(f.resolution, 16).Bit(f.marker).Bit(f.fixedRate);
  if (f.fixedRate) w.Bits(f.fixedIncrement, TimeIncrementBits(f.resolution));
  // A binary-only layer ends early: it has no size, sprite, quantiser or texture fields.
  if (f.shape == 2) {
    if (verid != 1) {
      w.Bit(f.scalability);
      if (f.scalability) w.Bits(f.refLayerId, 4).Bits(f.shapeHorN, 5).Bits(f.shapeHorM, 5).Bits(f.shapeVertN, 5).Bits(f.shapeVertM, 5);
    }
    w.Bit(f.resyncDisable);
    return Unit(static_cast<uint8_t>(f.startCode), w);
  }
  // Only a rectangular layer codes its size here. With other shapes each coded VOP brings its own,
  // except the I-VOP of a static sprite.
  if (f.shape == 0) w.Bit(f.marker).Bits(f.width, 13).Bit(f.marker).Bits(f.height, 13).Bit(f.marker);
  // Version 1 has one bit for the sprite field, so with verid 1 the value must be 0 or 1; the test
  // below looks at the whole value.
  w.Bit(f.interlaced).Bit(f.obmcDisable).Bits(f.sprite, verid == 1 ? 1 : 2);
  if (f.sprite == 1 || f.sprite == 2) Sprite(w, f);
  if (verid != 1 && f.shape != 0) w.Bit(f.sadctDisable);
  w.Bit(f.not8Bit);
  if (f.not8Bit) w.Bits(f.quantPrecision, 4).Bits(f.bitsPerPixel, 4);
  if (f.shape == 3) w.Bit(f.noGrayQuantUpdate).Bit(f.compositionMethod).Bit(f.linearComposition);
  w.Bit(f.quantType);
  if (f.quantType) {
    Matrix(w, f.intraMatrix);
    Matrix(w, f.nonIntraMatrix);
    if (f.shape == 3)
      for (const auto& m : f.grayMatrices) Matrix(w, m);
  }
  if (verid != 1) w.Bit(f.quarterSample);
  w.Bit(f.complexityDisable);
  if (!f.complexityDisable) ComplexityEstimation(w, f);
  w.Bit(f.resyncDisable).Bit(f.dataPartitioned);
  if (f.dataPartitioned) w.Bit(f.reversibleVlc);
  if (verid != 1) {
    w.Bit(f.newpred);
    if (f.newpred) w.Bits(f.upstreamMessageType, 2).Bit(f.segmentType);
    w.Bit(f.reducedResolution);
  }
  Scalability(w, f);
  return Unit(static_cast<uint8_t>(f.startCode), w);
}

std::vector<uint8_t> Mpeg4VopBytes(const Mpeg4VopFields& f, const Mpeg4VolFields& vol) {
  BitWriter w;
  const int incrementBits = TimeIncrementBits(vol.resolution);
  w.Bits(f.type, 2);
  // modulo_time_base is unary: 2 seconds are written as 110.
  for (uint32_t i = 0; i < f.moduloTimeBase; ++i) w.Bit(true);
  w.Bit(false).Bit(f.marker).Bits(f.increment, incrementBits).Bit(f.marker).Bit(f.coded);
  // A VOP that is not coded ends here, and dataBytes is ignored.
  if (!f.coded) return Unit(0xB6, w);
  if (vol.newpred) {
    // Three bits wider than the time increment, at most 15: resolution 25 gives 5 + 3 = 8,
    // resolution 65535 gives 15 instead of 19.
    const int idBits = std::min(incrementBits + 3, 15);
    w.Bits(f.vopId, idBits).Bit(f.idIndication);
    if (f.idIndication) w.Bits(f.idForPrediction, idBits);
    w.Bit(true);
  }
  // An S-VOP has a rounding type only with GMC, not with a static sprite.
  if (vol.shape != 2 && (f.type == 1 || (f.type == 3 && vol.sprite == 2))) w.Bit(f.roundingType);
  if (vol.reducedResolution && vol.shape == 0 && f.type <= 1) w.Bit(f.reducedResolution);
  if (vol.shape != 0) {
    if (!(vol.sprite == 1 && f.type == 0)) {
      w.Bits(f.width, 13).Bit(true).Bits(f.height, 13).Bit(true);
      w.Bits(f.horizontalRef, 13).Bit(true).Bits(f.verticalRef, 13).Bit(true);
    }
    if (vol.shape != 2 && vol.scalability && vol.enhancementType) w.Bit(f.backgroundComposition);
    w.Bit(f.changeConvRatioDisable).Bit(f.constantAlpha);
    if (f.constantAlpha) w.Bits(f.constantAlphaValue, 8);
  }
  if (vol.shape != 2) {
    if (!vol.complexityDisable && vol.estimationMethod <= 1) {
      // One count per estimate the layer enables, in the standard's order:
      // the intra set (vlc_bits has 4 bits), then for P, S and B the inter
      // set, then for B the interpolation count. Values stand out (0xA5).
      auto count = [](uint32_t flags, int n) { return __builtin_popcount(flags & ((1u << n) - 1)); };
      const int vlcBits = !vol.texture2Disable && (vol.texture2Flags & 1);
      // The masks split each flag group between the sets, lowest bit written last. With
      // texture1Flags 0b1111, bits 3 and 0 count as intra and bits 2 and 1 as inter, so an I-VOP
      // gets 2 bytes for this group and a P-VOP 4.
      const int intra = (!vol.shapeCeDisable ? count(vol.shapeFlags, 6) : 0) +
                        (!vol.texture1Disable ? count(vol.texture1Flags & 0b1001, 4) : 0) +
                        (!vol.texture2Disable ? count(vol.texture2Flags & 0b1110, 4) : 0) +
                        (vol.estimationMethod == 1 && !vol.version2Disable ? count(vol.version2Flags & 0b10, 2) : 0);
      for (int i = 0; i < intra; ++i) w.Bits(0xA5, 8);
      if (vlcBits) w.Bits(0xA, 4);
      if (f.type != 0) {
        const int inter = (!vol.texture1Disable ? count(vol.texture1Flags & 0b0110, 4) : 0) +
                          (!vol.motionDisable ? count(vol.motionFlags & 0b110111, 6) : 0) +
                          (vol.estimationMethod == 1 && !vol.version2Disable ? count(vol.version2Flags & 0b01, 2) : 0);
        for (int i = 0; i < inter; ++i) w.Bits(0xA5, 8);
        // Bit 3 of the motion flags, left out of the inter mask above, is the interpolation
        // estimate that only B-VOPs have.
        if (f.type == 2 && !vol.motionDisable && (vol.motionFlags & 0b001000)) w.Bits(0xA5, 8);
      }
    }
    w.Bits(f.intraDcVlcThr, 3);
    if (f.quant >= 0) {
      if (vol.interlaced) w.Bit(f.topFieldFirst).Bit(f.alternateScan);
      if (f.type == 3)
        for (const auto& [length, code] : f.trajectory) {
          // dmv_length: 00, 010, 011, 100, 101, 110, then one more leading 1 per step.
          static const uint32_t shortWords[6][2] = {{0, 2}, {2, 3}, {3, 3}, {4, 3}, {5, 3}, {6, 3}};
          // The table holds {code, bit count}. From 6 on the code is length - 3 ones and a 0: 6
          // gives 1110 in 4 bits, 7 gives 11110 in 5. Length 0 has no dmv_code, but its marker is
          // still written.
          if (length < 6) w.Bits(shortWords[length][0], int(shortWords[length][1]));
          else w.Bits(((1u << (length - 3)) - 1) << 1, int(length - 2));
          if (length > 0) w.Bits(code, int(length));
          w.Bit(true);
        }
      // A layer with not8Bit set gives the width of vop_quant itself; otherwise it is 5 bits.
      w.Bits(uint32_t(f.quant), vol.not8Bit ? vol.quantPrecision : 5);
      if (f.type != 0) w.Bits(f.fcodeForward, 3);
      if (f.type == 2) w.Bits(f.fcodeBackward, 3);
    }
  }
  return Unit(0xB6, w, f.dataBytes);
}

std::vector<uint8_t> Mpeg4VoBytes(const Mpeg4VoFields& f) {
  BitWriter w;
  w.Bit(f.isIdentifier);
  if (f.isIdentifier) w.Bits(f.verid, 4).Bits(f.priority, 3);
  w.Bits(f.type, 4);
  // Only types 1 and 2 have the video signal fields.
  if (f.type == 1 || f.type == 2) {
    w.Bit(f.signalType);
    if (f.signalType) {
      w.Bits(f.format, 3).Bit(f.range).Bit(f.colourDescription);
      if (f.colourDescription) w.Bits(f.primaries, 8).Bits(f.transfer, 8).Bits(f.matrix, 8);
    }
  }
  return Unit(0xB5, w);
}

// The payload is one whole byte, so it bypasses Unit and gets no stuffing.
std::vector<uint8_t> Mpeg4VosBytes(uint32_t profileAndLevel) { return {0x00, 0x00, 0x01, 0xB0, uint8_t(profileAndLevel)}; }

std::vector<uint8_t> Mpeg4GovBytes(uint32_t hours, uint32_t minutes, uint32_t seconds, uint32_t closed,
                                   uint32_t broken, uint32_t marker) {
  BitWriter w;
  // These are 20 bits, so the stuffing 0111 fills the third payload byte.
  w.Bits(hours, 5).Bits(minutes, 6).Bit(marker).Bits(seconds, 6).Bit(closed).Bit(broken);
  return Unit(0xB3, w);
}

// The id is the whole start code byte, and the unit has no payload.
std::vector<uint8_t> Mpeg4VideoObjectBytes(uint32_t id) { return {0x00, 0x00, 0x01, uint8_t(id)}; }

std::vector<uint8_t> Mpeg4UserDataBytes() { return {0x00, 0x00, 0x01, 0xB2, 'X', 'v', 'i', 'D', '0', '0', '9'}; }

}  // namespace spl_test
