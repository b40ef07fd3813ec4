/*
 * Reads header fields out of elements that callers know only by their base class. The accessors
 * that return a pointer point into the element itself, so the result must not be kept longer than
 * the element. PcrOf and FlagsDiscontinuity both go through FlaggedAdaptationField, which holds
 * the checks that must precede any use of the flags.
 */
#include "analyser/shell/multiplex_fields.h"

#include "analyser/model/container_elements.h"
#include "analyser/model/h264_elements.h"
#include "analyser/model/mpeg4_elements.h"
#include "analyser/model/vc1_elements.h"
#include "analyser/model/ves_elements.h"

namespace {

template <class E>
const E* As(const CSyntaxElement& element, int32_t kind) {
  // Both the kind and the class must fit. The cheap comparison of kinds comes first and spares
  // most elements the cast.
  return element.Kind() == kind ? dynamic_cast<const E*>(&element) : nullptr;
}

}  // namespace

const CTSPacketHeaderCopy* TransportPacketOf(const CSyntaxElement& element) {
  const auto* e = As<CTSPacketHdrElement>(element, kKindTSPacket);
  return e ? &e->header : nullptr;
}

const SPL_TS::TSTablePMT* PmtOf(const CSyntaxElement& element) {
  const auto* e = As<CTSTablePMTElement>(element, kKindTSTablePMT);
  return e ? &e->header : nullptr;
}

const CPesHeaderCopy* PesPacketOf(const CSyntaxElement& element) {
  const auto* e = As<CPSPesPacketElement>(element, kKindPSPesPacket);
  return e ? &e->header : nullptr;
}

const SPL_SS::SSHdrPacket* SystemPacketOf(const CSyntaxElement& element) {
  const auto* e = As<CSSHdrPacketElement>(element, kKindSSPacket);
  return e ? &e->header : nullptr;
}

// An H.264 slice_type of 7 comes back as 2; the other codes are returned as stored.
std::optional<uint8_t> CodingTypeOf(const CSyntaxElement& element) {
  if (const auto* e = As<CVESPictureHdrElement>(element, kKindVESPictureHdr))
    return static_cast<uint8_t>(e->header.picture_coding_type);
  // slice_type 5 to 9 are types 0 to 4 that every slice of the picture shares.
  if (const auto* e = As<CH264HdrSliceElement>(element, kKindH264Slice)) return e->header.slice_type % 5;
  if (const auto* e = As<CMPEG4HdrVidObjPlaneElement>(element, kKindMPEG4VidObjPlane))
    return e->header.vop_coding_type;
  if (const auto* e = As<CVC1HdrPictureLayerElement>(element, kKindVC1PictureLayer)) return e->header.ptype;
  return std::nullopt;
}

const CTSAdaptationValues* FlaggedAdaptationField(const CTSPacketHeaderCopy& packet) {
  const int control = packet.GetAdaptationFieldControl();
  // 2 announces an adaptation field alone, 3 one followed by payload.
  if (control != 2 && control != 3) return nullptr;
  const CTSAdaptationValues* field = packet.GetAdaptationField();
  // A field of length 0 is just its length byte, with no flags behind it.
  return field && field->adaptation_field_length != 0 ? field : nullptr;
}

std::optional<int64_t> PcrOf(const CTSPacketHeaderCopy& packet) {
  const CTSAdaptationValues* field = FlaggedAdaptationField(packet);
  // Nothing is returned instead of 0, because 0 is a valid PCR.
  if (!field || !field->HasPCR()) return std::nullopt;
  return field->PCR;
}

bool FlagsDiscontinuity(const CTSPacketHeaderCopy& packet) {
  const CTSAdaptationValues* field = FlaggedAdaptationField(packet);
  return field && field->discontinuity_indicator;
}
