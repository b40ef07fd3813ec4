#pragma once
// The records of H.264 units (slices, SEI, access unit delimiters, filler,
// parameter sets) in the store (element_record.h): an elementary stream is
// mostly slices. A record holds the unit's values as variable-length
// numbers; the sets a unit was read with are named by where the store
// keeps them (CElementStore::Keep).

#include <cstddef>
#include <cstdint>

#include "analyser/model/element_record.h"

class CSyntaxElement;
struct CH264SeiFields;
struct CH264SliceFields;

namespace h264_unit_record {

using element_record::Kept;
using element_record::Packed;

// The records of the units at position.
// kept: the index the store gave the sets (Keep); -1 for a slice read
// without them.
Packed Slice(int64_t position, const CH264SliceFields& fields, int64_t kept, int64_t pictureCount);
// False for a unit whose buffering period the record cannot hold: that
// one is stored as its element.
bool CanPack(const CH264SeiFields& fields);
Packed Sei(int64_t position, const CH264SeiFields& fields);
Packed AccessUD(int64_t position, uint8_t primaryPicType);
Packed Filler(int64_t position);
Packed SeqParSet(int64_t position, int64_t kept);
Packed PictParSet(int64_t position, int64_t kept);

// Makes the element of a record of an H.264 type, r past the position.
CSyntaxElement* Make(element_record::Type type, element_record::Reader& r, const Kept& kept, void* memory);
// Bytes the element of a record of an H.264 type takes.
size_t ElementBytes(element_record::Type type);

}  // namespace h264_unit_record
