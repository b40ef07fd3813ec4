#pragma once
// H.263 picture headers built bit by bit, for the PLUSPTYPE codes and fields
// an encoder at hand does not write. Each picture is the header, zero bits
// to the byte boundary and a few bytes of stand-in macroblock data.

#include <cstdint>
#include <vector>

namespace spl_test {

struct H263PictureFields {
  uint32_t psc = 0x20, tr = 17, marker = 1, zero = 0, split = 0, document = 0, freeze = 0, format = 2;
  uint32_t inter = 1, umv = 0, sac = 0, ap = 0, pb = 0;  // PTYPE
  uint32_t ufep = 1, extendedFormat = 3, customPcf = 0, umvMode = 0, sacMode = 0, apMode = 0, aic = 0, df = 0,
           ss = 0, rps = 0, isd = 0, aiv = 0, mq = 0, opptypeTail = 0x8;  // OPPTYPE
  uint32_t pictureCode = 1, rpr = 0, rru = 0, rtype = 1, mpptypeTail = 0x1;  // MPPTYPE
  uint32_t cpm = 0, psbi = 0, par = 2, pwi = 43, cpfmtMarker = 1, phi = 36, eparWidth = 0, eparHeight = 0;
  uint32_t conversion = 0, divisor = 60, etr = 0, uui = 1, sss = 0, pquant = 9;
};

std::vector<uint8_t> H263PictureBytes(const H263PictureFields& f);

}  // namespace spl_test
