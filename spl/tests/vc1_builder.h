#pragma once
// VC-1 advanced-profile units built bit by bit (FFmpeg has no VC-1
// encoder). Each function returns a whole unit: start code, the payload
// with emulation-prevention bytes inserted, trailing bits. Pictures are
// followed by stand-in macroblock data without zero bytes.

#include <cstdint>
#include <vector>

namespace spl_test {

struct Vc1Seq {
  uint32_t profile = 3, level = 2, chroma = 1, frmrtq = 7, bitrtq = 31, postprocflag = 0;
  uint32_t maxCodedWidth = 175, maxCodedHeight = 143;  // 352 × 288
  uint32_t pulldown = 0, interlace = 0, tfcntrflag = 0, finterpflag = 0, psf = 0;
  uint32_t displayExt = 0, dispWidth = 351, dispHeight = 287, aspectFlag = 0, aspect = 1, aspectWidth = 0,
           aspectHeight = 0, framerateFlag = 0, framerateInd = 0, frameRateNr = 2, frameRateDr = 1,
           frameRateExp = 0, colorFlag = 0, colorPrim = 1, transferChar = 1, matrixCoef = 1;
  uint32_t hrd = 0, bitRateExponent = 0, bufferSizeExponent = 0;
  std::vector<uint32_t> hrdRates = {}, hrdBuffers = {};  // one of each per leaky bucket
};

struct Vc1EntryPoint {
  uint32_t brokenLink = 0, closedEntry = 1, panscan = 0, refdistFlag = 0, loopfilter = 0, fastuvmc = 0,
           extendedMv = 0, dquant = 0, vstransform = 0, overlap = 0, quantizer = 0;
  std::vector<uint32_t> hrdFullness = {};  // one per leaky bucket of the sequence
  uint32_t codedSize = 0, codedWidth = 0, codedHeight = 0, extendedDmv = 0;
  uint32_t rangeMapYFlag = 0, rangeMapY = 0, rangeMapUvFlag = 0, rangeMapUv = 0;
};

// A bitplane as coded in the header: imode (E_BitplaneMode order: 0 Raw,
// 1 Norm-2, 2 Diff-2, 3 Norm-6, 4 Diff-6, 5 Rowskip, 6 Colskip) and the
// macroblock bits (row by row; empty means a pattern of the builder's own).
struct Vc1Plane {
  uint32_t imode = 0, invert = 0;
  std::vector<uint8_t> bits = {};
};

// The elements of a frame or of one field; values are stored codes as the
// library keeps them (mvrange 0/2/6/7, transacfrm 0/2/3, …).
struct Vc1Layer {
  uint32_t pqindex = 5, halfqp = 0, pquantizer = 0, postproc = 0, condover = 0, mvrange = 0, dmvrange = 0,
           numref = 0, reffield = 0, mvmode = 0, mvmode2 = 0, intcomp = 0, intcompfield = 0, lumscale = 0,
           lumshift = 0, lumscale2 = 0, lumshift2 = 0, mbmodetab = 0, mvtab = 0, cbptab = 0, twomvbptab = 0,
           fourmvbptab = 0, fourmvswitch = 0, ttmbf = 0, ttfrm = 0, transacfrm = 0, transacfrm2 = 0,
           transdctab = 0, dquantfrm = 0, dqprofile = 0, dqsbedge = 0, dqdbedge = 0, dqbilevel = 0, pqdiff = 0,
           abspq = 0;
  // The bitplanes in the order the picture type codes them.
  std::vector<Vc1Plane> planes = {};
};

struct Vc1Picture {
  Vc1Picture() = default;  // (not an aggregate: g++ 12 fails on nested brace defaults)
  uint32_t fcm = 0;  // 0 progressive, 2 frame interlace, 3 field interlace
  uint32_t ptype = 6, fptype = 0, tfcntr = 0, rptfrm = 0, tff = 1, rff = 0, pspresent = 0;
  uint32_t psHoffset[4] = {}, psVoffset[4] = {}, psWidth[4] = {}, psHeight[4] = {};
  uint32_t rndctrl = 0, uvsamp = 0, interpfrm = 0, refdist = 0, bfraction = 0;
  Vc1Layer layer[2] = {};
  // Field pairs: write the second field (after a field start code).
  bool secondField = true;
  uint32_t macroblockBytes = 24;  // stand-in data after each header
};

std::vector<uint8_t> Vc1SequenceBytes(const Vc1Seq& seq = {});
std::vector<uint8_t> Vc1EntryPointBytes(const Vc1Seq& seq = {}, const Vc1EntryPoint& ep = {});
std::vector<uint8_t> Vc1PictureBytes(const Vc1Seq& seq, const Vc1EntryPoint& ep,
                                     const Vc1Picture& picture);
std::vector<uint8_t> Vc1EndOfSequenceBytes();
// A sequence layer, an entry point, the pictures and an end of sequence.
std::vector<uint8_t> Vc1StreamBytes(const Vc1Seq& seq, const Vc1EntryPoint& ep,
                                    const std::vector<Vc1Picture>& pictures);
// A simple or main profile sequence layer (the 32-bit STRUCT_C layout).
std::vector<uint8_t> Vc1SimpleSequenceBytes(uint32_t profile);

}  // namespace spl_test
