/*
 * Reads the JPEG 2000 header box by walking its children until its bytes are used up, keeping the
 * image header found on the way. The parent tracks its own byte count by hand, since children read
 * from the stream directly.
 */
#include "mp4demux/boxes/mj2_specific_box_atom.h"

namespace mp4demux {

HRESULT CMJ2ImageHeaderAtom::Read(CMP4BaseStream& s) {
  HRESULT hr = Get32(s, height);
  if (SUCCEEDED(hr)) hr = Get32(s, width);
  if (SUCCEEDED(hr)) hr = Get16(s, componentCount);
  if (SUCCEEDED(hr)) hr = Get8(s, bitsPerComponent);
  if (SUCCEEDED(hr)) hr = Get8(s, compressionType);
  if (SUCCEEDED(hr)) hr = Get8(s, colourspaceUnknown);
  if (SUCCEEDED(hr)) hr = Get8(s, intellectualProperty);
  // The fields take 14 bytes, so with a plain 8-byte header the box must be exactly 22 bytes long.
  return FAILED(hr) ? E_FAIL : CheckComplete();
}

HRESULT CMJ2ImageHeaderAtom::WritePayload(CMP4BaseStream& s) {
  HRESULT hr = s.Write32(height);
  if (SUCCEEDED(hr)) hr = s.Write32(width);
  if (SUCCEEDED(hr)) hr = s.Write16(componentCount);
  for (uint8_t b : {bitsPerComponent, compressionType, colourspaceUnknown, intellectualProperty})
    if (SUCCEEDED(hr)) hr = s.Write8(b);
  return hr;
}

HRESULT CMJ2SpecificBoxAtom::Read(CMP4BaseStream& s) {
  while (Left() > 0) {
    CMP4BaseAtom header;
    if (FAILED(header.Read(s))) return E_FAIL;
    const uint64_t childSize = header.GetEffectiveSize();
    // Both sides still include the child's header, which has not been counted yet.
    if (childSize > Left()) return E_FAIL;
    if (header.GetType() == FourCC("ihdr")) {
      auto ihdr = std::make_unique<CMJ2ImageHeaderAtom>(header);
      if (FAILED(ihdr->Read(s))) return E_FAIL;
      imageHeader_ = std::move(ihdr);
      bytesRead_ += childSize;
    } else {
      // Any other child ends the walk: the rest of the box is skipped.
      bytesRead_ += header.GetBytesRead();
      // Skip counts the bytes it passes, so Left() becomes 0 and the loop ends.
      if (FAILED(Skip(s, Left()))) return E_FAIL;
    }
  }
  return CheckComplete();
}

}  // namespace mp4demux
