/*
 * Copies one picture into its index record, its type spelled as text.
 */
#include "indexbuilder/unit_entry.h"

void UnitEntry::ExportTo(MpegMIX::MIX_INDEX_ENTRY& entry) const {
  entry.time = displayTime;
  entry.number = number;
  entry.offset = offset;
  // The one-letter cases set only the first character; this zeroes the rest.
  entry.typeCode = {};
  switch (type) {
    case Entry_IDR: entry.typeCode = {'I', 'D', 'R', 0}; break;
    case Entry_B: entry.typeCode[0] = 'B'; break;
    case Entry_P: entry.typeCode[0] = 'P'; break;
    case Entry_I: entry.typeCode[0] = 'I'; break;
    default: entry.typeCode[0] = '0'; break;
  }
}
