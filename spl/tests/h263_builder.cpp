/*
 * Writes the fields in header order, including the optional ones that earlier flags switch on.
 * Values are not checked, so a test can build a broken header.
 */
#include "spl/tests/h263_builder.h"

#include "spl/h263/h263_hdr_picture.h"
#include "tests/support/bit_writer.h"

namespace spl_test {

using namespace SPL_H263;

std::vector<uint8_t> H263PictureBytes(const H263PictureFields& f) {
  test_support::BitWriter w;
  // The start code's last six bits, 100000, share the third byte with the top two bits of tr.
  w.Bits(f.psc, 22).Bits(f.tr, 8).Bit(f.marker).Bit(f.zero).Bit(f.split).Bit(f.document).Bit(f.freeze);
  w.Bits(f.format, 3);
  if (f.format != Format_Extended) {
    w.Bit(f.inter).Bit(f.umv).Bit(f.sac).Bit(f.ap).Bit(f.pb).Bits(f.pquant, 5).Bit(f.cpm);
    if (f.cpm) w.Bits(f.psbi, 2);
  } else {
    w.Bits(f.ufep, 3);
    if (f.ufep == 1) {
      w.Bits(f.extendedFormat, 3).Bit(f.customPcf).Bit(f.umvMode).Bit(f.sacMode).Bit(f.apMode).Bit(f.aic);
      w.Bit(f.df).Bit(f.ss).Bit(f.rps).Bit(f.isd).Bit(f.aiv).Bit(f.mq).Bits(f.opptypeTail, 4);
    }
    w.Bits(f.pictureCode, 3).Bit(f.rpr).Bit(f.rru).Bit(f.rtype).Bits(f.mpptypeTail, 3).Bit(f.cpm);
    if (f.cpm) w.Bits(f.psbi, 2);
    if (f.ufep == 1) {
      if (f.extendedFormat == Format_Custom) {
        w.Bits(f.par, 4).Bits(f.pwi, 9).Bit(f.cpfmtMarker).Bits(f.phi, 9);
        if (f.par == 15) w.Bits(f.eparWidth, 8).Bits(f.eparHeight, 8);
      }
      if (f.customPcf) w.Bit(f.conversion).Bits(f.divisor, 7).Bits(f.etr, 2);
      // The value 1 takes a single bit, other values take two.
      if (f.umvMode) w.Bits(f.uui, f.uui == 1 ? 1 : 2);
      if (f.ss) w.Bits(f.sss, 2);
      w.Bits(f.pquant, 5);
    }
  }
  // These bytes contain no zeros, so they cannot be mistaken for another start code.
  w.AlignZero().Bytes({0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA});
  return w.Take();
}

}  // namespace spl_test
