/*
 * Builds the elements for transport packets, PATs and PMTs and writes their description lines. A
 * packet element copies the parsed header; the values of its adaptation field, if any, go either
 * into spare bytes right behind the element or into a locked map keyed by the header copy's
 * address, and fieldAt_ records which. For the first way the caller must reserve the size BytesFor
 * gives before constructing; for the second the destructor removes the map entry. A table element
 * instead shares a constant snapshot and reads it through a reference.
 */
#include "analyser/model/ts_elements.h"

#include <mutex>
#include <new>
#include <type_traits>
#include <unordered_map>
#include <utility>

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

// The format needs two %s, both filled from the same count: 90 000 ticks show as one second and as
// "90 000".
void ClockReference(CTextBlock& block, const char* format, int64_t ticks90kHz) {
  Field(block, kColour, kClockIndent, format, FormatTime90kHz(ticks90kHz), FormatGroupedNumber(ticks90kHz));
}

void DescribeAdaptationField(CTextBlock& block, const CTSAdaptationValues& f) {
  Field(block, kAdaptationHeading, kHeadingIndent, "Adaptation Field ():");
  Field(block, kColour, kAdaptationIndent, "adaptation_field_length = %d", int{f.adaptation_field_length});
  // A field of length 0 (one stuffing byte) has no flags.
  if (f.adaptation_field_length == 0) return;
  Field(block, kColour, kAdaptationIndent, "discontinuity_indicator = %d", int{f.discontinuity_indicator});
  Field(block, kColour, kAdaptationIndent, "random_access_indicator = %d", int{f.random_access_indicator});
  Field(block, kColour, kAdaptationIndent, "elementary_stream_priority_indicator = %d",
        int{f.elementary_stream_priority_indicator});
  Field(block, kColour, kAdaptationIndent, "PCR_flag = %d", int{f.PCR_flag});
  Field(block, kColour, kAdaptationIndent, "OPCR_flag = %d", int{f.OPCR_flag});
  Field(block, kColour, kAdaptationIndent, "splicing_point_flag = %d", int{f.splicing_point_flag});
  Field(block, kColour, kAdaptationIndent, "transport_private_data_flag = %d", int{f.transport_private_data_flag});
  Field(block, kColour, kAdaptationIndent, "adaptation_field_extension_flag = %d",
        int{f.adaptation_field_extension_flag});
  // PCR already counts at 90 kHz, while OPCR counts at 27 MHz and is divided first: 27 000 000 /
  // 300 = 90 000, one second.
  if (f.HasPCR()) ClockReference(block, "program_clock_reference = %s (%s)", f.PCR);
  if (f.HasOPCR()) ClockReference(block, "original_program_clock_reference = %s (%s)", f.OPCR / kTicks27MHzPer90kHz);
}

}  // namespace

// Each flag is reduced to a single bit, and HasPCR and HasOPCR are asked here once, so the
// parser's record is not needed afterwards.
CTSAdaptationValues::CTSAdaptationValues(const TSAdaptationField& f)
    : adaptation_field_length(f.adaptation_field_length),
      discontinuity_indicator(f.discontinuity_indicator != 0),
      random_access_indicator(f.random_access_indicator != 0),
      elementary_stream_priority_indicator(f.elementary_stream_priority_indicator != 0),
      PCR_flag(f.PCR_flag != 0),
      OPCR_flag(f.OPCR_flag != 0),
      splicing_point_flag(f.splicing_point_flag != 0),
      transport_private_data_flag(f.transport_private_data_flag != 0),
      adaptation_field_extension_flag(f.adaptation_field_extension_flag != 0),
      hasPCR(f.HasPCR()),
      hasOPCR(f.HasOPCR()),
      PCR(f.PCR),
      OPCR(f.OPCR) {}

namespace {

// Room after an element for the values, wherever the alignment puts them.
constexpr size_t kAdaptationRoom = sizeof(CTSAdaptationValues) + alignof(CTSAdaptationValues);
// Values placed behind an element are never destroyed explicitly, which is correct only while
// their destructor has nothing to do.
static_assert(std::is_trivially_destructible_v<CTSAdaptationValues>);

// The fields of packet elements made outside the store (tests, dialogs),
// by the address of their header copy.
class CAsideFields {
 public:
  // Never destroyed: an element may outlive the statics.
  static CAsideFields& Instance() {
    // A local static is initialised once even when several threads make the first call together.
    static CAsideFields* fields = new CAsideFields;
    return *fields;
  }
  // An address has one set of values: keeping a second set for the same owner replaces the first.
  void Keep(const CTSPacketHeaderCopy* owner, const CTSAdaptationValues& values) {
    std::lock_guard lock(lock_);
    fields_.insert_or_assign(owner, values);
  }
  const CTSAdaptationValues* Find(const CTSPacketHeaderCopy* owner) {
    std::lock_guard lock(lock_);
    const auto it = fields_.find(owner);
    // Node-based: the values stay where they are until their owner goes.
    return it == fields_.end() ? nullptr : &it->second;
  }
  // Called from the owner's destructor; without it the map would keep an entry for an element that
  // is gone.
  void Drop(const CTSPacketHeaderCopy* owner) {
    std::lock_guard lock(lock_);
    fields_.erase(owner);
  }

 private:
  std::mutex lock_;
  std::unordered_map<const CTSPacketHeaderCopy*, CTSAdaptationValues> fields_;
};

}  // namespace

// hasField is declared before field and therefore set first, which the choice of field's source
// relies on. The values are copied, so h may go afterwards.
CTSPacketValues::CTSPacketValues(const TSPacketHdr& h)
    : fields(h), hasField(h.GetAdaptationField() != nullptr), field(hasField ? *h.GetAdaptationField() : NoField()) {}

// One shared empty field, made on first use, gives CTSPacketValues::field something to be built
// from when the packet has none.
const TSAdaptationField& CTSPacketValues::NoField() {
  static const TSAdaptationField none;
  return none;
}

// A null field leaves fieldAt_ at None. Otherwise fieldAt_ is set only once the values are in
// place, so an exception from Keep leaves no half-made copy behind.
CTSPacketHeaderCopy::CTSPacketHeaderCopy(const TSPacketFields& fields, const CTSAdaptationValues* field,
                                         FieldAt where)
    : TSPacketFields(fields) {
  if (!field) return;
  if (where == FieldAt::After)
    new (After()) CTSAdaptationValues(*field);
  else
    CAsideFields::Instance().Keep(this, *field);
  fieldAt_ = where;
}

// Same steps as above, but starting from the parser's header, whose adaptation field is first
// reduced to CTSAdaptationValues.
CTSPacketHeaderCopy::CTSPacketHeaderCopy(const TSPacketHdr& h, FieldAt where) : TSPacketFields(h) {
  const TSAdaptationField* field = h.GetAdaptationField();
  if (!field) return;
  if (where == FieldAt::After)
    new (After()) CTSAdaptationValues(*field);
  else
    CAsideFields::Instance().Keep(this, CTSAdaptationValues(*field));
  fieldAt_ = where;
}

// Only values kept aside need work here; those behind the element go with its memory.
CTSPacketHeaderCopy::~CTSPacketHeaderCopy() {
  if (fieldAt_ == FieldAt::Aside) CAsideFields::Instance().Drop(this);
}

// For After the address is computed, while for Aside each call takes the lock and searches the
// map. GetHeaderLength and GetPayloadSize go through here too.
const CTSAdaptationValues* CTSPacketHeaderCopy::GetAdaptationField() const {
  switch (fieldAt_) {
    case FieldAt::After: return After();
    case FieldAt::Aside: return CAsideFields::Instance().Find(this);
    case FieldAt::None: break;
  }
  return nullptr;
}

// Rounds the end of this copy up to the alignment: with an alignment of 8, an end of 0x1004
// becomes (0x1004 + 7) & ~7 = 0x1008. At most align - 1 bytes are skipped, which kAdaptationRoom
// covers.
CTSAdaptationValues* CTSPacketHeaderCopy::After() const {
  constexpr uintptr_t align = alignof(CTSAdaptationValues);
  const auto end = reinterpret_cast<uintptr_t>(this) + sizeof(*this);
  return reinterpret_cast<CTSAdaptationValues*>((end + align - 1) & ~(align - 1));
}

// Usable on the stack or with plain new, since nothing is written outside the object.
CTSPacketHdrElement::CTSPacketHdrElement(int64_t position, const TSPacketHdr& h)
    : CSyntaxElement(position), header(h, CTSPacketHeaderCopy::FieldAt::Aside) {
  SetKind(kKindTSPacket);
}

// Writes past the end of the object when h has an adaptation field, so the memory must have at
// least BytesFor(h, RoomAfter{}) bytes.
CTSPacketHdrElement::CTSPacketHdrElement(int64_t position, const TSPacketHdr& h, RoomAfter)
    : CSyntaxElement(position), header(h, CTSPacketHeaderCopy::FieldAt::After) {
  SetKind(kKindTSPacket);
}

// The null pointer matters when hasField is false: values.field then holds the empty field's
// values, which must not be stored as if the packet had one.
CTSPacketHdrElement::CTSPacketHdrElement(int64_t position, const CTSPacketValues& values, RoomAfter)
    : CSyntaxElement(position),
      header(values.fields, values.hasField ? &values.field : nullptr, CTSPacketHeaderCopy::FieldAt::After) {
  SetKind(kKindTSPacket);
}

// Must agree with the constructor taking the same header: both ask GetAdaptationField, so room is
// added exactly when values will be written.
size_t CTSPacketHdrElement::BytesFor(const TSPacketHdr& h, RoomAfter) {
  return sizeof(CTSPacketHdrElement) + (h.GetAdaptationField() ? kAdaptationRoom : 0);
}

// The counterpart for stored values; it tests hasField, as the matching constructor does.
size_t CTSPacketHdrElement::BytesFor(const CTSPacketValues& values, RoomAfter) {
  return sizeof(CTSPacketHdrElement) + (values.hasField ? kAdaptationRoom : 0);
}

const size_t CTSPacketHdrElement::kMostBytes = sizeof(CTSPacketHdrElement) + kAdaptationRoom;

void CTSPacketHdrElement::Describe(CTextBlock& block) const {
  const CTSPacketHeaderCopy& h = header;
  // Without a payload the line shows size 0 instead of what the header length leaves. With one, an
  // adaptation_field_length of 7 makes the header 5 + 7 = 12 bytes and the payload 188 - 12 = 176.
  const bool payload = h.HasPayload();
  block.AddLine(TitleLine(Position(),
                          fmt::sprintf("Transport Packet { PID = 0x%X, Payload = %s (%d), Counter = %d%s}",
                                       int{h.GetPID()}, payload ? "Yes" : "No", payload ? h.GetPayloadSize() : 0,
                                       h.GetContinuityCounter(),
                                       h.GetPayloadUnitStartIndicator() ? ", Start indicactor " : " "),
                          kColour));
  // The header holds a field only when adaptation_field_control is 2 or 3.
  if (const CTSAdaptationValues* field = h.GetAdaptationField()) DescribeAdaptationField(block, *field);
}

// Copies h into a snapshot that only this element holds at first, then continues as the
// constructor below.
CTSTablePATElement::CTSTablePATElement(int64_t position, const TSTablePAT& h)
    : CTSTablePATElement(position, std::make_shared<const TSTablePAT>(h)) {}

// table_ is declared before header, so it is set first and header binds to the snapshot the
// element itself keeps alive. Changing the order of these members would bind header through an
// unset pointer.
CTSTablePATElement::CTSTablePATElement(int64_t position, std::shared_ptr<const TSTablePAT> table)
    : CSyntaxElement(position), table_(std::move(table)), header(*table_) {
  SetKind(kKindTSTablePAT);
}

void CTSTablePATElement::Describe(CTextBlock& block) const {
  Field(block, kColour, kTableTitleIndent, "Program Association Table, version %d", int{header.version_number});
  for (const TSTablePAT::Program& program : header.programs) {
    Field(block, kColour, kTableEntryIndent, "program_number = %d, program_map_PID = 0x%X", int{program.program_number},
          int{program.PID});
    // Tested after the line is added, so a closed element still shows its first program; an empty
    // table shows the title alone.
    if (!IsOpen()) break;
  }
}

CTSTablePMTElement::CTSTablePMTElement(int64_t position, const TSTablePMT& h)
    : CTSTablePMTElement(position, std::make_shared<const TSTablePMT>(h)) {}

// Relies on the same member order as the PAT element: table_ first, then the reference into it.
CTSTablePMTElement::CTSTablePMTElement(int64_t position, std::shared_ptr<const TSTablePMT> table)
    : CSyntaxElement(position), table_(std::move(table)), header(*table_) {
  SetKind(kKindTSTablePMT);
}

void CTSTablePMTElement::Describe(CTextBlock& block) const {
  Field(block, kColour, kTableTitleIndent, "Program Map Table, version %d", int{header.version_number});
  for (const TSTablePMT::Entry& entry : header.entries) {
    Field(block, kColour, kTableEntryIndent, "stream_type = %d, elementary_PID = 0x%X, ES_info_length = %d",
          int{entry.stream_type}, int{entry.elementary_PID}, int{entry.ES_info_length});
    // A closed element stops after its first stream entry.
    if (!IsOpen()) break;
  }
}
