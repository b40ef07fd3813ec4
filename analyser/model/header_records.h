#pragma once
// The records (element_record.h) of transport packets that are not one
// word, PAT and PMT elements, PES headers, AAC and AC-3 frames and MPEG-2
// sequence headers and extensions, groups of pictures, picture headers and
// coding extensions: a header copy written against a base
// (based_record.h), or a header shared by its repeats named by where the
// store keeps it.
//
//   packet, PES header, frame, coding extension: the copy against its base
//   picture header, group of pictures: its number, then the copy against
//   its base
//   PAT, PMT, sequence header and extension: the kept header's index

#include <cstddef>
#include <cstdint>

#include "analyser/model/element_record.h"

class CSyntaxElement;

namespace header_records {

// The record of a header the store keeps at index kept.
element_record::Packed KeptHeader(element_record::Type type, int64_t position, int64_t kept);

// Makes the element of a record of one of these types, r past the position.
CSyntaxElement* Make(element_record::Type type, element_record::Reader& r, const element_record::Kept& kept,
                     void* memory);
// Bytes the element of a record of one of these types takes.
size_t ElementBytes(element_record::Type type);

}  // namespace header_records
