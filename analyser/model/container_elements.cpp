/*
 * Copies parsed headers into elements and writes them out as coloured text. Each constructor keeps
 * its header by value and sets the element's kind; Describe later works from that copy, so the
 * text does not depend on what the parser has read since. The title line carries the offset, and
 * each field then gets a line of its own at a fixed indent. PES headers are first reduced to
 * CPesHeaderCopy, so an element can be made equally from the parser's packet or from a copy.
 */
#include "analyser/model/container_elements.h"

#include <fmt/printf.h>

#include <algorithm>
#include <iterator>
#include <string>

#include "analyser/model/description_lines.h"
#include "analyser/model/element_kind.h"
#include "analyser/model/text_format.h"

using namespace SPL_PS;
using SPL_SS::SSHdrPack;
using SPL_SS::SSHdrPacket;

namespace {

// Titles stand at indent 0, so these set the field lines off from the title above them.
constexpr int32_t kFieldIndent = 7;
constexpr int32_t kStreamIndent = 8;      // the stream list of a system header
constexpr int32_t kPesLengthIndent = 5;
constexpr int32_t kPesFieldIndent = 6;
constexpr int32_t kPesTimeIndent = 7;

// " PTS = %s (%s)": the time and the 90 kHz count in groups.
void GroupedTimeStamp(CTextBlock& block, COLORREF colour, int32_t indent, const char* format, int64_t ticks) {
  // format needs two %s, the time first and the count second: 90000 ticks give one second, then
  // the same 90000 in groups.
  Field(block, colour, indent, format, FormatTime90kHz(ticks), FormatGroupedNumber(ticks));
}

}  // namespace

CPSPackHeaderElement::CPSPackHeaderElement(int64_t position, const PSPackHeader& h)
    : CSyntaxElement(position), header(h) {
  SetKind(kKindPSPackHeader);
}

// GetLineCount answers 1 without looking at the text, so this must add exactly one line.
void CPSPackHeaderElement::Describe(CTextBlock& block) const {
  // The rate is widened before it is multiplied, so the product is worked out in 64 bits: a
  // MuxRate of 25200 is shown with 1260000 bytes per second.
  const PSPackHeader& h = header;
  // program_mux_rate counts 50 bytes per second.
  block.AddLine(TitleLine(Position(),
                          fmt::sprintf("Program Pack { SCR = %s (%s), MuxRate = %s (%s) }", FormatTime90kHz(h.SCR),
                                       FormatGroupedNumber(h.SCR), FormatGroupedNumber(h.MuxRate),
                                       FormatGroupedNumber(int64_t{h.MuxRate} * 50)),
                          element_colour::kPsPack));
}

CPSSysPackHeaderElement::CPSSysPackHeaderElement(int64_t position, const PSSysPackHeader& h)
    : CSyntaxElement(position), header(h) {
  // The system stream's class inherits this constructor, so system headers of both stream types
  // have the same kind and are shown or hidden together.
  SetKind(kKindSysHeader);
}

void CPSSysPackHeaderElement::Describe(CTextBlock& block) const {
  const PSSysPackHeader& h = header;
  const COLORREF c = element_colour::kSystemHeader;
  block.AddLine(TitleLine(Position(), "System Header", c));
  // Here and below, int{...} compiles only while the field's whole range fits an int, so a field
  // given a wider type is noticed at compile time instead of being cut short.
  Field(block, c, kFieldIndent, "header_length = %d", int{h.header_length});
  Field(block, c, kFieldIndent, "rate_bound = %d (%ld)", h.rate_bound, h.rate_bound_bps);
  Field(block, c, kFieldIndent, "audio_bound = %d", int{h.audio_bound});
  Field(block, c, kFieldIndent, "fixed_flag = %d", h.fixed_flag);
  Field(block, c, kFieldIndent, "CSPS_flag = %d", h.CSPS_flag);
  Field(block, c, kFieldIndent, "system_audio_lock_flag = %d", h.system_audio_lock_flag);
  Field(block, c, kFieldIndent, "system_video_lock_flag = %d", h.system_video_lock_flag);
  Field(block, c, kFieldIndent, "video_bound = %d", int{h.video_bound});
  Field(block, c, kFieldIndent, "packet_rate_restriction_flag = %d", int{h.packet_rate_restriction_flag});
  // The count is limited to the size of the array, so a header that claims more streams than it
  // has room for cannot send the loop past the end. With 16 places and a count of 20, 16 lines are
  // written.
  const size_t streams = std::min<size_t>(h.stream_count, std::size(h.stream_ids));
  for (size_t i = 0; i < streams; ++i) Field(block, c, kStreamIndent, "Stream 0x%X", int{h.stream_ids[i]});
}

// The list follows the order of declaration, which is the order C++ initialises members in. The
// casts make the narrowing of the flags explicit, and any nonzero has_PTS or has_DTS becomes true.
// Nothing points back into h, so the copy may outlive the packet.
CPesHeaderCopy::CPesHeaderCopy(const PSPesPacket& h)
    : PTS(h.PTS),
      DTS(h.DTS),
      header_size(h.header_size),
      packet_length(h.packet_length),
      stream_kind(h.stream_kind),
      stream_id(h.stream_id),
      sub_stream_id(h.sub_stream_id),
      PES_scrambling_control(h.PES_scrambling_control),
      PES_priority(static_cast<uint8_t>(h.PES_priority)),
      data_alignment_indicator(static_cast<uint8_t>(h.data_alignment_indicator)),
      copyright(static_cast<uint8_t>(h.copyright)),
      original_or_copy(static_cast<uint8_t>(h.original_or_copy)),
      PTS_DTS_flags(h.PTS_DTS_flags),
      ESCR_flag(static_cast<uint8_t>(h.ESCR_flag)),
      ES_rate_flag(static_cast<uint8_t>(h.ES_rate_flag)),
      DSM_trick_mode_flag(static_cast<uint8_t>(h.DSM_trick_mode_flag)),
      additional_copy_info_flag(static_cast<uint8_t>(h.additional_copy_info_flag)),
      PES_CRC_flag(static_cast<uint8_t>(h.PES_CRC_flag)),
      PES_extension_flag(static_cast<uint8_t>(h.PES_extension_flag)),
      PES_header_data_length(h.PES_header_data_length),
      has_PTS(h.has_PTS != 0),
      has_DTS(h.has_DTS != 0) {}

// Goes through a temporary copy to the constructor below, so the kind is set in one place for
// both.
CPSPesPacketElement::CPSPesPacketElement(int64_t position, const PSPesPacket& h)
    : CPSPesPacketElement(position, CPesHeaderCopy(h)) {}

CPSPesPacketElement::CPSPesPacketElement(int64_t position, const CPesHeaderCopy& h)
    : CSyntaxElement(position), header(h) {
  SetKind(kKindPSPesPacket);
}

void CPSPesPacketElement::Describe(CTextBlock& block) const {
  const CPesHeaderCopy& h = header;
  const COLORREF c = element_colour::kPesFields;
  // A kind beyond the name table gives an empty name, leaving "PES Packet ()" in the title, rather
  // than a read outside the array.
  const char* kind = h.stream_kind < std::size(kPesStreamKindNames) ? kPesStreamKindNames[h.stream_kind] : "";
  // A sub-stream id of 0 counts as none and leaves its place in the title empty. Ids 0xBD and 0x80
  // give "stream_id = 0xBD 0x80 }".
  const std::string sub = h.sub_stream_id != 0 ? fmt::sprintf("0x%X", int{h.sub_stream_id}) : std::string();
  // Only padding has a title colour of its own; its packet_length line below still uses the field
  // colour.
  const COLORREF titleColour = h.stream_kind == PesKind_Padding ? element_colour::kPesTitle : c;
  block.AddLine(TitleLine(Position(), fmt::sprintf("PES Packet (%s) { stream_id = 0x%X %s }", kind, int{h.stream_id}, sub),
                          titleColour));
  Field(block, c, kPesLengthIndent, " packet_length = %ld", h.packet_length);
  // Private stream 2, padding, the program stream map and the other streams
  // whose packets have no header fields show none.
  if (!PSPesPacket::HasHeaderFields(h.stream_id)) return;
  Field(block, c, kPesFieldIndent, "PES_scrambling_control = %d", int{h.PES_scrambling_control});
  Field(block, c, kPesFieldIndent, "PES_priority = %d", int{h.PES_priority});
  Field(block, c, kPesFieldIndent, "data_alignment_indicator = %d", int{h.data_alignment_indicator});
  Field(block, c, kPesFieldIndent, "copyright = %d", int{h.copyright});
  Field(block, c, kPesFieldIndent, "original_or_copy = %d", int{h.original_or_copy});
  Field(block, c, kPesFieldIndent, "PTS_DTS_flags = %d", int{h.PTS_DTS_flags});
  Field(block, c, kPesFieldIndent, "ESCR_flag = %d", int{h.ESCR_flag});
  Field(block, c, kPesFieldIndent, "ES_rate_flag = %d", int{h.ES_rate_flag});
  Field(block, c, kPesFieldIndent, "DSM_trick_mode_flag = %d", int{h.DSM_trick_mode_flag});
  Field(block, c, kPesFieldIndent, "additional_copy_info_flag = %d", int{h.additional_copy_info_flag});
  Field(block, c, kPesFieldIndent, "PES_CRC_flag = %d", int{h.PES_CRC_flag});
  Field(block, c, kPesFieldIndent, "PES_extension_flag = %d", int{h.PES_extension_flag});
  Field(block, c, kPesFieldIndent, "PES_header_data_length = %d", int{h.PES_header_data_length});
  // The presence flag decides, not the value, so a stamp of 0 still gets its line. PTS_DTS_flags
  // above is printed as stored and has no say here.
  if (h.has_PTS) GroupedTimeStamp(block, c, kPesTimeIndent, " PTS = %s (%s)", h.PTS);
  if (h.has_DTS) GroupedTimeStamp(block, c, kPesTimeIndent, " DTS = %s (%s)", h.DTS);
}

CSSHdrPackElement::CSSHdrPackElement(int64_t position, const SSHdrPack& h) : CSyntaxElement(position), header(h) {
  SetKind(kKindSSPack);
}

// One line only, to agree with the fixed GetLineCount of this class.
void CSSHdrPackElement::Describe(CTextBlock& block) const {
  block.AddLine(TitleLine(Position(),
                          fmt::sprintf("Pack header { SCR = %s (%s)}", FormatTime90kHz(header.SCR),
                                       FormatGroupedNumber(header.SCR)),
                          element_colour::kMpeg1System));
}

CSSHdrPacketElement::CSSHdrPacketElement(int64_t position, const SSHdrPacket& h)
    : CSyntaxElement(position), header(h) {
  SetKind(kKindSSPacket);
}

void CSSHdrPacketElement::Describe(CTextBlock& block) const {
  const SSHdrPacket& h = header;
  const COLORREF c = element_colour::kMpeg1System;
  block.AddLine(TitleLine(Position(), fmt::sprintf("Packet { stream_id = 0x%X }", int{h.stream_id}), c));
  // Written for every packet, unlike the stamps below, which depend on their flags.
  Field(block, c, kFieldIndent, "packet_length = %d", int{h.packet_length});
  // The whole 33-bit count: stamps of 2^31 ticks (about 6.6 hours) and more
  // stay positive.
  if (h.has_PTS) Field(block, c, kFieldIndent, " PTS = %s (%ld)", FormatTime90kHz(h.PTS), h.PTS);
  // Tested apart from the PTS, so neither line depends on the other being there.
  if (h.has_DTS) Field(block, c, kFieldIndent, " DTS = %s (%ld)", FormatTime90kHz(h.DTS), h.DTS);
}
