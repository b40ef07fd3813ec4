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

class CPSPesPacketElement : public CSyntaxElement {
 public:
  CPSPesPacketElement(int64_t position, const SPL_PS::PSPesPacket& h);
  void Describe(CTextBlock& block) const override;
  SPL_PS::PSPesPacket header;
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
