/*
 * Finds a short printable name for the video a pin offers and builds the message that shows it.
 * Types whose code is not printable are passed over.
 */
#include "platform/dshow/graph/video_format_name.h"

#include "platform/dshow/graph/pin_walk.h"
#include "platform/dshow/guids.h"
#include "platform/dshow/mediatype.h"

namespace {

std::string FourCCText(DWORD code) {
  std::string text;
  for (int i = 0; i < 4; ++i) {
    // The lowest byte is the first character: 0x34504D46 gives 46 4D 50 34, "FMP4". A code such as
    // 3 contains zero bytes and gives an empty text.
    const auto c = static_cast<char>((code >> (8 * i)) & 0xFF);
    if (c < 0x20 || c > 0x7E) return {};
    text += c;
  }
  return text;
}

}  // namespace

std::string VideoFormatName(IPin* pin) {
  for (const CMediaType& mt : pin_walk::OfferedTypes(pin)) {
    if (mt.majortype != MEDIATYPE_Video) continue;
    const BITMAPINFOHEADER* bitmap = BitmapHeader(mt);
    const DWORD compression = bitmap ? bitmap->biCompression : 0;
    std::string name = FourCCText(compression ? compression : mt.subtype.Data1);
    if (!name.empty()) return name;
  }
  return {};
}

std::string UndecodedVideoText(const std::string& fourcc) {
  return "The program does not decode its video format " + fourcc + ".";
}
