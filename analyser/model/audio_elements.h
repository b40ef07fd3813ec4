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
// frequent as a picture's packets: every syntax element in as many bits as
// the syntax gives it, the derived values in their widths, without the
// parser's state.
struct CAACHeaderCopy {
  explicit CAACHeaderCopy(const SPL_AAC::AACHdr& h);

  int32_t sampling_rate;
  int32_t duration;  // 100 ns units: at most 4 × 1024 samples at 7350 Hz
  uint16_t aac_frame_length : 13;
  uint16_t adts_buffer_fullness : 11;
  uint8_t ID : 1;
  uint8_t layer : 2;
  uint8_t protection_absent : 1;
  uint8_t profile : 2;
  uint8_t private_bit : 1;
  uint8_t original_copy : 1;
  uint8_t sampling_frequency_index : 4;
  uint8_t channel_configuration : 3;
  uint8_t home : 1;
  uint8_t copyright_identification_bit : 1;
  uint8_t copyright_identification_start : 1;
  uint8_t number_of_raw_data_blocks_in_frame : 2;
  uint8_t channels;
};

class CAACHdrElement : public CSyntaxElement {
 public:
  CAACHdrElement(int64_t position, const SPL_AAC::AACHdr& h);
  CAACHdrElement(int64_t position, const CAACHeaderCopy& h);
  void Describe(CTextBlock& block) const override;
  CAACHeaderCopy header;
};

// The values of an AC-3 sync frame header the lines show: every syntax
// element in as many bits as the syntax gives it, the derived values in
// their widths, without the parser's state. A capture holds a frame every
// 32 ms of every AC-3 track.
struct CAC3HeaderCopy {
  explicit CAC3HeaderCopy(const SPL_AC3::AC3Hdr& h);

  int32_t bitrate;   // bit/s
  int32_t duration;  // 100 ns units, as the lines show it
  uint16_t crc1;
  uint16_t sampling_rate;
  uint16_t frame_size;
  uint8_t channels;
  uint8_t compr;
  uint8_t langcod;
  uint8_t fscod : 2;
  uint8_t frmsizecod : 6;
  uint8_t bsid : 5;
  uint8_t bsmod : 3;
  uint8_t acmod : 3;
  uint8_t cmixlev : 2;
  uint8_t surmixlev : 2;
  uint8_t lfeon : 1;
  uint8_t dialnorm : 5;
  uint8_t dsurmod : 2;
  uint8_t compre : 1;
  uint8_t langcode : 1;
};

class CAC3HdrElement : public CSyntaxElement {
 public:
  CAC3HdrElement(int64_t position, const SPL_AC3::AC3Hdr& h);
  CAC3HdrElement(int64_t position, const CAC3HeaderCopy& h);
  void Describe(CTextBlock& block) const override;
  CAC3HeaderCopy header;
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
