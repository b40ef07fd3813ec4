#pragma once
// The elements of audio and sub-picture streams, one per frame header (per
// packet for DVD LPCM and sub-pictures). Each keeps a copy of its header
// (public, for the shell's dialogs) and describes it as coloured text. The
// AAC, AC-3 and LPCM frames add their detail lines only while open.

#include <cstdint>

#include "analyser/model/syntax_element.h"
#include "analyser/model/text_block.h"
#include "spl/aac/aac_hdr.h"
#include "spl/ac3/ac3_hdr.h"
#include "spl/aes/aes_hdr.h"
#include "spl/lpcm/lpcm_hdr.h"
#include "spl/subp/subp_hdr.h"

// ADTS AAC.
// The values of an ADTS header the lines show, a frame of audio being as
// frequent as a picture's packets: each syntax element in a byte (none is
// wider than four bits but the two lengths), without the parser's state.
struct CAACHeaderCopy {
  explicit CAACHeaderCopy(const SPL_AAC::AACHdr& h);

  int64_t duration;
  int32_t sampling_rate;
  uint16_t aac_frame_length;
  uint16_t adts_buffer_fullness;
  uint8_t ID;
  uint8_t layer;
  uint8_t protection_absent;
  uint8_t profile;
  uint8_t sampling_frequency_index;
  uint8_t private_bit;
  uint8_t channel_configuration;
  uint8_t original_copy;
  uint8_t home;
  uint8_t copyright_identification_bit;
  uint8_t copyright_identification_start;
  uint8_t number_of_raw_data_blocks_in_frame;
  uint8_t channels;
};

class CAACHdrElement : public CSyntaxElement {
 public:
  CAACHdrElement(int64_t position, const SPL_AAC::AACHdr& h);
  void Describe(CTextBlock& block) const override;
  CAACHeaderCopy header;
};

class CAC3HdrElement : public CSyntaxElement {
 public:
  CAC3HdrElement(int64_t position, const SPL_AC3::AC3Hdr& h);
  void Describe(CTextBlock& block) const override;
  SPL_AC3::AC3Hdr header;
};

// MPEG audio, layers I to III.
class CAESHdrElement : public CSyntaxElement {
 public:
  CAESHdrElement(int64_t position, const SPL_AES::AESHdr& h);
  void Describe(CTextBlock& block) const override;
  SPL_AES::AESHdr header;
};

// The private header of a DVD LPCM packet.
class CLPCMHdrElement : public CSyntaxElement {
 public:
  CLPCMHdrElement(int64_t position, const SPL_LPCM::LPCMHdr& h);
  void Describe(CTextBlock& block) const override;
  SPL_LPCM::LPCMHdr header;
};

// A DVD sub-picture packet: always one line.
class CSUBPHdrElement : public CSyntaxElement {
 public:
  CSUBPHdrElement(int64_t position, const SPL_SUBP::SUBPHdr& h);
  void Describe(CTextBlock& block) const override;
  SPL_SUBP::SUBPHdr header;
};
