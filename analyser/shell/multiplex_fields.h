#pragma once
// What the stream table, the filters, the report and the timing graph read
// of the elements: the library header a container element keeps, and the
// coding type of a picture or slice. Each accessor answers null (nothing)
// for an element of another class, so callers never trust the kind alone.

#include <cstdint>
#include <optional>

#include "analyser/model/container_elements.h"
#include "analyser/model/syntax_element.h"
#include "analyser/model/ts_elements.h"
#include "spl/ps/ps_pes_packet.h"
#include "spl/ss/ss_hdr_packet.h"
#include "spl/ts/ts_table_pmt.h"

const CTSPacketHeaderCopy* TransportPacketOf(const CSyntaxElement& element);
const SPL_TS::TSTablePMT* PmtOf(const CSyntaxElement& element);
const CPesHeaderCopy* PesPacketOf(const CSyntaxElement& element);
const SPL_SS::SSHdrPacket* SystemPacketOf(const CSyntaxElement& element);

// slice_type of an H.264 slice (5 to 9 read as 0 to 4), vop_coding_type of
// an MPEG-4 VOP, ptype of a VC-1 picture, picture_coding_type of an MPEG-2
// picture header, as one byte; nothing for any other element.
std::optional<uint8_t> CodingTypeOf(const CSyntaxElement& element);

// The adaptation field of a packet when it has one of non-zero length
// (adaptation_field_control 2 or 3): only such a field carries flags.
const CTSAdaptationValues* FlaggedAdaptationField(const CTSPacketHeaderCopy& packet);
// The 90 kHz PCR base of a packet whose adaptation field sets PCR_flag.
std::optional<int64_t> PcrOf(const CTSPacketHeaderCopy& packet);
// The packet's adaptation field sets discontinuity_indicator.
bool FlagsDiscontinuity(const CTSPacketHeaderCopy& packet);
