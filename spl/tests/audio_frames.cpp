/*
 * Builds audio frames for parser tests byte by byte. The ADTS and AC-3 builders write header
 * fields in bitstream order, the MPEG audio builder splits a ready 32-bit header into bytes, and
 * all three let PadTo fill the body. No builder checks its values, so a test can also ask for a
 * malformed header.
 */
#include "spl/tests/audio_frames.h"

#include "tests/support/bit_writer.h"

namespace spl_test {

namespace {

// Only lengthens: a size below the header's leaves the header whole, so frameLength 0 still gives
// the 7 ADTS header bytes.
std::vector<uint8_t> PadTo(std::vector<uint8_t> bytes, uint32_t size) {
  if (bytes.size() < size) bytes.resize(size, kAudioFiller);
  return bytes;
}

}  // namespace

std::vector<uint8_t> AdtsFrame(const AdtsFields& f) {
  test_support::BitWriter w;
  w.Bits(0xFFF, 12).Bits(f.id, 1).Bits(f.layer, 2).Bits(f.protectionAbsent, 1);
  w.Bits(f.profile, 2).Bits(f.samplingFrequencyIndex, 4).Bits(0, 1).Bits(f.channelConfiguration, 3);
  w.Bits(0, 4);  // original_copy, home, copyright_identification_bit and _start
  w.Bits(f.frameLength, 13).Bits(f.bufferFullness, 11).Bits(f.rawDataBlocks, 2);
  if (!f.protectionAbsent) w.Bits(0xABCD, 16);
  return PadTo(w.Take(), static_cast<uint32_t>(f.frameLength));
}

std::vector<uint8_t> Ac3Frame(const Ac3Fields& f, uint32_t frameBytes) {
  test_support::BitWriter w;
  w.Bits(0x0B77, 16).Bits(f.crc1, 16).Bits(f.fscod, 2).Bits(f.frmsizecod, 6);
  w.Bits(f.bsid, 5).Bits(f.bsmod, 3).Bits(f.acmod, 3);
  // The mix fields depend on acmod: 7 writes cmixlev and surmixlev, 2 only dsurmod, 1 none of
  // them.
  if ((f.acmod & 1) && f.acmod != 1) w.Bits(f.cmixlev, 2);
  if (f.acmod & 4) w.Bits(f.surmixlev, 2);
  if (f.acmod == 2) w.Bits(f.dsurmod, 2);
  w.Bits(f.lfeon, 1).Bits(f.dialnorm, 5).Bits(f.compre, 1);
  if (f.compre) w.Bits(f.compr, 8);
  w.Bits(f.langcode, 1);
  if (f.langcode) w.Bits(f.langcod, 8);
  // The default fields take 61 bits, so three zero bits complete the eighth byte before the
  // filler.
  w.AlignZero();
  return PadTo(w.Take(), frameBytes);
}

std::vector<uint8_t> MpegAudioFrame(uint32_t header, uint32_t frameBytes) {
  return PadTo({static_cast<uint8_t>(header >> 24), static_cast<uint8_t>(header >> 16),
                static_cast<uint8_t>(header >> 8), static_cast<uint8_t>(header)},
               frameBytes);
}

std::vector<uint8_t> Repeat(const std::vector<uint8_t>& frame, int count) {
  std::vector<uint8_t> out;
  for (int i = 0; i < count; ++i) out.insert(out.end(), frame.begin(), frame.end());
  return out;
}

}  // namespace spl_test
