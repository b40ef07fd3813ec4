#pragma once
// One picture of the finished index, as a builder keeps it until the index
// file is written.

#include <cstdint>

#include "indexbuilder/mix_format.h"
#include "indexbuilder/picture_base.h"

struct UnitEntry {
  int64_t displayTime = 0;
  int64_t presentationTime = kMissingTime;  // kept, not written
  int32_t number = 0;
  int64_t offset = 0;
  int32_t type = Entry_Other;  // E_EntryType

  // The 24-byte record; an unknown type is written as "0".
  void ExportTo(MpegMIX::MIX_INDEX_ENTRY& entry) const;
};
