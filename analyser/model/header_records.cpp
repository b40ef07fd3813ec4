/*
 * Packs headers into records and turns records back into elements. A header shared by its repeats
 * is stored once and its record holds just an index into the kept list; the others are read back
 * as a copy against a base. The memory handed to Make needs at least the room ElementBytes gives
 * for the same type, so the two switches have to agree on the class behind each type.
 */
#include "analyser/model/header_records.h"

#include <memory>

#include "analyser/model/audio_elements.h"
#include "analyser/model/based_record.h"
#include "analyser/model/container_elements.h"
#include "analyser/model/ts_elements.h"
#include "analyser/model/ves_elements.h"

namespace header_records {

using namespace element_record;

namespace {

template <class T>
std::shared_ptr<const T> KeptAs(const Kept& kept, uint64_t index) {
  // The cast is unchecked and shares ownership with the store. The record's type alone decides T,
  // so an index kept for another class would be read as the wrong header.
  return std::static_pointer_cast<const T>(kept[static_cast<size_t>(index)]);
}

// A packet element can have its values placed after it in the same memory. The padding before them
// is less than their alignment, so this sum covers the worst case.
static_assert(sizeof(CTSPacketHdrElement) + sizeof(CTSAdaptationValues) + alignof(CTSAdaptationValues) <=
              kElementBytes);

}  // namespace

Packed KeptHeader(Type type, int64_t position, int64_t kept) {
  Packed record(type, position);
  record.Number(static_cast<uint64_t>(kept));
  return record;
}

CSyntaxElement* Make(Type type, Reader& r, const Kept& kept, void* memory) {
  const int64_t position = r.GetPosition();
  switch (type) {
    case kTSPacket:
      return new (memory) CTSPacketHdrElement(position, based_record::Read<CTSPacketValues>(r, kept),
                                              CTSPacketHdrElement::RoomAfter{});
    case kTSTablePAT: return Construct<CTSTablePATElement>(memory, position, KeptAs<SPL_TS::TSTablePAT>(kept, r.Number()));
    case kTSTablePMT: return Construct<CTSTablePMTElement>(memory, position, KeptAs<SPL_TS::TSTablePMT>(kept, r.Number()));
    case kPesPacket:
      return Construct<CPSPesPacketElement>(memory, position, based_record::Read<CPesHeaderCopy>(r, kept));
    case kAACFrame: return Construct<CAACHdrElement>(memory, position, based_record::Read<CAACHeaderCopy>(r, kept));
    case kAC3Frame: return Construct<CAC3HdrElement>(memory, position, based_record::Read<CAC3HeaderCopy>(r, kept));
    case kVESPicture: {
      // The number stands before the copy in the record, so it is read into a local first: inside
      // the argument list the two reads could run in either order.
      const auto number = static_cast<int64_t>(r.Number());
      return Construct<CVESPictureHdrElement>(memory, position, based_record::Read<CVESPictureHeaderCopy>(r, kept),
                                              number);
    }
    case kVESPictureCodingExt:
      return Construct<CVESPictureCodingExtElement>(memory, position,
                                                    based_record::Read<CVESPictureCodingExtCopy>(r, kept));
    case kVESSeqHdr: return Construct<CVESSeqHdrElement>(memory, position, KeptAs<SPL_VES::VESSeqHdr>(kept, r.Number()));
    case kVESSeqExt: return Construct<CVESSeqExtElement>(memory, position, KeptAs<SPL_VES::VESSeqExt>(kept, r.Number()));
    // Types without a case of their own are taken as groups of pictures, here and in ElementBytes.
    default: {
      const auto number = static_cast<int64_t>(r.Number());
      return Construct<CVESGopElement>(memory, position, based_record::Read<CVESGopCopy>(r, kept), number);
    }
  }
}

size_t ElementBytes(Type type) {
  switch (type) {
    case kTSPacket: return CTSPacketHdrElement::kMostBytes;
    case kTSTablePAT: return sizeof(CTSTablePATElement);
    case kTSTablePMT: return sizeof(CTSTablePMTElement);
    case kPesPacket: return sizeof(CPSPesPacketElement);
    case kAACFrame: return sizeof(CAACHdrElement);
    case kAC3Frame: return sizeof(CAC3HdrElement);
    case kVESPicture: return sizeof(CVESPictureHdrElement);
    case kVESPictureCodingExt: return sizeof(CVESPictureCodingExtElement);
    case kVESSeqHdr: return sizeof(CVESSeqHdrElement);
    case kVESSeqExt: return sizeof(CVESSeqExtElement);
    default: return sizeof(CVESGopElement);
  }
}

}  // namespace header_records
