/*
 * Checks a descriptor against the bytes that hold it and gives access to its entries and extension
 * block. CreateIndexView does all the bounds checks once; the views it makes then follow their
 * pointers without checking the data size again.
 */
#include "indexreader/index_view.h"

CIndexView::CIndexView(SharedMixBytes data, const uint8_t* descriptor, const uint8_t* firstEntry)
    : data_(std::move(data)),
      descriptor_(descriptor),
      firstEntry_(firstEntry),
      header_(MpegMIX::LoadIndexHeader(descriptor)) {}

std::unique_ptr<CEntryView> CIndexView::CreateEntryView(uint32_t i) const {
  if (i >= header_.entryCount) return nullptr;
  // The index is widened before the multiplication: entry 200,000,000 lies 4,800,000,000 bytes in,
  // more than 32 bits hold.
  return MakeEntryView(firstEntry_ + uint64_t{i} * MpegMIX::MIX_INDEX_ENTRY::kSize);
}

// The block follows the 40 fixed bytes and its own 4-byte length. Without a block, length is left
// unwritten.
const uint8_t* CIndexView::GetExtension(uint32_t* length) const {
  if (header_.version != MpegMIX::MIX_INDEX_HEADER::kVersionWithExtension) return nullptr;
  const uint32_t n = MpegMIX::LoadU32(descriptor_ + MpegMIX::MIX_INDEX_HEADER::kSize);
  if (length) *length = n;
  return descriptor_ + MpegMIX::MIX_INDEX_HEADER::kSize + 4;
}

std::shared_ptr<const CIndexView> CreateIndexView(const SharedMixBytes& data, uint64_t offset) {
  using MpegMIX::MIX_INDEX_HEADER;
  if (!data || offset > data->size()) return nullptr;
  const uint64_t left = data->size() - offset;
  if (left < MIX_INDEX_HEADER::kSize) return nullptr;
  const uint8_t* descriptor = data->data() + offset;

  uint64_t descriptorSize = MIX_INDEX_HEADER::kSize;
  const uint16_t version = MpegMIX::LoadU16(descriptor);
  if (version == MIX_INDEX_HEADER::kVersionWithExtension) {
    if (left < MIX_INDEX_HEADER::kSize + 4) return nullptr;
    // Summed in 64 bits, so a length of 0xFFFFFFFF gives 4,294,967,339 and fails the check below
    // instead of wrapping to a small size.
    descriptorSize += 4 + uint64_t{MpegMIX::LoadU32(descriptor + MIX_INDEX_HEADER::kSize)};
  } else if (version != MIX_INDEX_HEADER::kVersion) {
    return nullptr;
  }
  if (descriptorSize > left) return nullptr;
  const uint64_t entriesSize = uint64_t{MpegMIX::LoadU32(descriptor + 36)} * MpegMIX::MIX_INDEX_ENTRY::kSize;
  // The subtraction can't wrap, because descriptorSize was just found to be within left. With 100
  // bytes left and a 40-byte descriptor, two entries (48) fit in the remaining 60 and three (72)
  // don't.
  if (entriesSize > left - descriptorSize) return nullptr;

  const GUID entryGuid = GuidFromBytesLE(descriptor + 4);
  const uint8_t* firstEntry = descriptor + descriptorSize;
  if (entryGuid == MpegMIX::MIX_ENTRY_IPB) return std::make_shared<CIndexViewIPB>(data, descriptor, firstEntry);
  if (entryGuid == MpegMIX::MIX_ENTRY_I) return std::make_shared<CIndexViewI>(data, descriptor, firstEntry);
  return nullptr;
}
