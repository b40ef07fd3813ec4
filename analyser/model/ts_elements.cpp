#include "analyser/model/ts_elements.h"

#include "analyser/model/description_lines.h"
#include "analyser/model/element_kind.h"

using namespace SPL_TS;

namespace {

constexpr COLORREF kColour = element_colour::kTransport;
constexpr COLORREF kAdaptationHeading = 0x808096;

constexpr int32_t kHeadingIndent = 7;      // "Adaptation Field ():"
constexpr int32_t kAdaptationIndent = 8;   // its fields
constexpr int32_t kClockIndent = 9;        // its clock references
constexpr int32_t kTableTitleIndent = 6;
constexpr int32_t kTableEntryIndent = 7;

// A 27 MHz clock reference in the 90 kHz units the lines show.
constexpr int64_t kTicks27MHzPer90kHz = 300;

void ClockReference(CTextBlock& block, const char* format, int64_t ticks90kHz) {
  Field(block, kColour, kClockIndent, format, FormatTime90kHz(ticks90kHz), FormatGroupedNumber(ticks90kHz));
}

void DescribeAdaptationField(CTextBlock& block, const TSAdaptationField& f) {
  Field(block, kAdaptationHeading, kHeadingIndent, "Adaptation Field ():");
  Field(block, kColour, kAdaptationIndent, "adaptation_field_length = %d", int{f.adaptation_field_length});
  // A field of length 0 (one stuffing byte) has no flags.
  if (f.adaptation_field_length == 0) return;
  Field(block, kColour, kAdaptationIndent, "discontinuity_indicator = %d", f.discontinuity_indicator);
  Field(block, kColour, kAdaptationIndent, "random_access_indicator = %d", f.random_access_indicator);
  Field(block, kColour, kAdaptationIndent, "elementary_stream_priority_indicator = %d",
        f.elementary_stream_priority_indicator);
  Field(block, kColour, kAdaptationIndent, "PCR_flag = %d", f.PCR_flag);
  Field(block, kColour, kAdaptationIndent, "OPCR_flag = %d", f.OPCR_flag);
  Field(block, kColour, kAdaptationIndent, "splicing_point_flag = %d", f.splicing_point_flag);
  Field(block, kColour, kAdaptationIndent, "transport_private_data_flag = %d", f.transport_private_data_flag);
  Field(block, kColour, kAdaptationIndent, "adaptation_field_extension_flag = %d", f.adaptation_field_extension_flag);
  if (f.HasPCR()) ClockReference(block, "program_clock_reference = %s (%s)", f.PCR);
  if (f.HasOPCR()) ClockReference(block, "original_program_clock_reference = %s (%s)", f.OPCR / kTicks27MHzPer90kHz);
}

}  // namespace

CTSPacketHeaderCopy::CTSPacketHeaderCopy(const TSPacketHdr& h) : TSPacketFields(h) {
  if (const TSAdaptationField* field = h.GetAdaptationField())
    adaptation_ = std::make_unique<const TSAdaptationField>(*field);
}

CTSPacketHdrElement::CTSPacketHdrElement(int64_t position, const TSPacketHdr& h)
    : CSyntaxElement(position), header(h) {
  SetKind(kKindTSPacket);
}

void CTSPacketHdrElement::Describe(CTextBlock& block) const {
  const CTSPacketHeaderCopy& h = header;
  const bool payload = h.HasPayload();
  block.AddLine(TitleLine(Position(),
                          fmt::sprintf("Transport Packet { PID = 0x%X, Payload = %s (%d), Counter = %d%s}",
                                       int{h.GetPID()}, payload ? "Yes" : "No", payload ? h.GetPayloadSize() : 0,
                                       h.GetContinuityCounter(),
                                       h.GetPayloadUnitStartIndicator() ? ", Start indicactor " : " "),
                          kColour));
  // The header holds a field only when adaptation_field_control is 2 or 3.
  if (const TSAdaptationField* field = h.GetAdaptationField()) DescribeAdaptationField(block, *field);
}

CTSTablePATElement::CTSTablePATElement(int64_t position, const TSTablePAT& h) : CSyntaxElement(position), header(h) {
  SetKind(kKindTSTablePAT);
}

void CTSTablePATElement::Describe(CTextBlock& block) const {
  Field(block, kColour, kTableTitleIndent, "Program Association Table, version %d", int{header.version_number});
  for (const TSTablePAT::Program& program : header.programs) {
    Field(block, kColour, kTableEntryIndent, "program_number = %d, program_map_PID = 0x%X", int{program.program_number},
          int{program.PID});
    if (!IsOpen()) break;
  }
}

CTSTablePMTElement::CTSTablePMTElement(int64_t position, const TSTablePMT& h) : CSyntaxElement(position), header(h) {
  SetKind(kKindTSTablePMT);
}

void CTSTablePMTElement::Describe(CTextBlock& block) const {
  Field(block, kColour, kTableTitleIndent, "Program Map Table, version %d", int{header.version_number});
  for (const TSTablePMT::Entry& entry : header.entries) {
    Field(block, kColour, kTableEntryIndent, "stream_type = %d, elementary_PID = 0x%X, ES_info_length = %d",
          int{entry.stream_type}, int{entry.elementary_PID}, int{entry.ES_info_length});
    if (!IsOpen()) break;
  }
}
