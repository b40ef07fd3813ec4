#pragma once
// The elements of program streams and MPEG-1 system streams: pack headers,
// system headers and packet headers. Each keeps a copy of its header
// (public, for the shell's dialogs) and describes it as coloured text. The
// pack headers are always one line; the others show all their lines,
// whether open or not.

#include <cstdint>

#include "analyser/model/syntax_element.h"
#include "analyser/model/text_block.h"
#include "spl/ps/ps_pack_header.h"
#include "spl/ps/ps_pes_packet.h"
#include "spl/ps/ps_sys_pack_header.h"
#include "spl/ss/ss_hdr_pack.h"
#include "spl/ss/ss_hdr_packet.h"

class CPSPackHeaderElement : public CSyntaxElement {
 public:
  CPSPackHeaderElement(int64_t position, const SPL_PS::PSPackHeader& h);
  void Describe(CTextBlock& block) const override;
  int GetLineCount() const override { return 1; }
  SPL_PS::PSPackHeader header;
};

// The system header of a program stream; the system stream's class writes
// the same text.
class CPSSysPackHeaderElement : public CSyntaxElement {
 public:
  CPSSysPackHeaderElement(int64_t position, const SPL_PS::PSSysPackHeader& h);
  void Describe(CTextBlock& block) const override;
  SPL_PS::PSSysPackHeader header;
};

// The values of a PES header the lines, the filters and the timing graph
// read, a PES packet starting every picture and audio frame: each flag in a
// byte (none is wider than two bits), without the parser's state.
struct CPesHeaderCopy {
  explicit CPesHeaderCopy(const SPL_PS::PSPesPacket& h);

  uint32_t GetPacketSize() const { return packet_length ? packet_length + 6u : 0u; }

  int64_t PTS;
  int64_t DTS;
  uint32_t header_size;
  uint16_t packet_length;
  uint8_t stream_kind;  // SPL_PS::E_PesStreamKind
  uint8_t stream_id;
  uint8_t sub_stream_id;
  uint8_t PES_scrambling_control;
  uint8_t PES_priority;
  uint8_t data_alignment_indicator;
  uint8_t copyright;
  uint8_t original_or_copy;
  uint8_t PTS_DTS_flags;
  uint8_t ESCR_flag;
  uint8_t ES_rate_flag;
  uint8_t DSM_trick_mode_flag;
  uint8_t additional_copy_info_flag;
  uint8_t PES_CRC_flag;
  uint8_t PES_extension_flag;
  uint8_t PES_header_data_length;
  bool has_PTS;
  bool has_DTS;
};

class CPSPesPacketElement : public CSyntaxElement {
 public:
  CPSPesPacketElement(int64_t position, const SPL_PS::PSPesPacket& h);
  CPSPesPacketElement(int64_t position, const CPesHeaderCopy& h);
  void Describe(CTextBlock& block) const override;
  CPesHeaderCopy header;
};

class CSSHdrPackElement : public CSyntaxElement {
 public:
  CSSHdrPackElement(int64_t position, const SPL_SS::SSHdrPack& h);
  void Describe(CTextBlock& block) const override;
  int GetLineCount() const override { return 1; }
  SPL_SS::SSHdrPack header;
};

class CSSSysPackHeaderElement : public CPSSysPackHeaderElement {
 public:
  using CPSSysPackHeaderElement::CPSSysPackHeaderElement;
};

class CSSHdrPacketElement : public CSyntaxElement {
 public:
  CSSHdrPacketElement(int64_t position, const SPL_SS::SSHdrPacket& h);
  void Describe(CTextBlock& block) const override;
  SPL_SS::SSHdrPacket header;
};
