#pragma once
// One collected stream header with its byte position: what the timing
// procedures walk to find picture boundaries, sizes and buffer parameters.

#include <cstdint>
#include <memory>

namespace vessrin {

// The kind of header an item holds. The numbers are the ones clients and
// stored results know.
enum ItemCode : int32_t {
  kItemVc1EntryPoint = 6,
  kItemMpeg2SequenceHeader = 7,
  kItemMpeg2PictureHeader = 8,
  kItemMpeg2PictureCodingExtension = 9,
  kItemMpeg2Gop = 10,
  kItemMpeg2SequenceExtension = 11,
  kItemH264Sps = 12,
  kItemH264Pps = 13,
  kItemH264Sei = 14,
  kItemH264Slice = 15,
  kItemH264Aud = 16,
  kItemH264Filler = 17,
  kItemVc1PictureLayer = 18,
  kItemVc1SequenceLayer = 19,
  // Not a header: marks where the delivered stream ended, so the last
  // picture has an end (and a size) like every other.
  kItemStreamEnd = 20,
};

class HeaderItem {
 public:
  HeaderItem(int64_t position, int32_t code, int32_t zeroCount = 0)
      : position(position), zeroCount(zeroCount), code(code) {}
  virtual ~HeaderItem() = default;

  int64_t position;      // stream offset of the unit's start code
  int32_t weight = 1;    // how far the store's running index advances
  int32_t zeroCount;     // zero bytes right before the start code (MPEG-2 boundaries)
  int32_t code;          // ItemCode
};

// An item holding a copy of one parsed header.
template <class Header, int32_t Code>
class HeaderItemOf : public HeaderItem {
 public:
  static constexpr int32_t kCode = Code;
  HeaderItemOf(int64_t position, const Header& header, int32_t zeroCount = 0)
      : HeaderItem(position, Code, zeroCount), header(header) {}
  Header header;
};

// The item as its header kind, null when it holds another kind.
template <class Item>
const Item* ItemAs(const HeaderItem* item) {
  return item && item->code == Item::kCode ? static_cast<const Item*>(item) : nullptr;
}

}  // namespace vessrin
