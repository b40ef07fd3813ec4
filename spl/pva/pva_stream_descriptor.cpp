/*
 * Recognises a PVA file by walking from the first header that parses, packet by packet, and
 * requiring each next one exactly where the length puts it. One break fails the probe; no later
 * start is tried.
 */
#include "spl/pva/pva_stream_descriptor.h"

#include "spl/pva/pva_parser.h"

namespace SPL_PVA {

namespace {
constexpr int kChainNeeded = 6;  // packets after the first
}

bool PVAStreamDescriptor::Detect(const uint8_t* data, uint32_t size) {
  header_.Reset();
  if (!data) return false;
  PVAParser parser;
  parser.SetData(data, size);
  const uint8_t* const end = data + size;
  auto left = [end](const uint8_t* p) { return static_cast<uint32_t>(end - p); };
  const uint8_t* q = parser.FindNext();
  while (q && !header_.Parse(q, left(q))) q = parser.FindNext();
  if (!q) return false;
  PVAHdr next;
  for (int chained = 0;;) {
    parser.Skip(header_.packet_size);
    const uint8_t* r = parser.FindNext();
    if (!r || static_cast<uint32_t>(r - q) != header_.packet_size || !next.Parse(r, left(r))) return false;
    // The data may end before six more packets: two that chain do then.
    if (++chained >= kChainNeeded || left(r) - 4 < 2 * next.packet_size) {
      // The subtraction above cannot wrap: a header that parsed has at least 8 bytes left.
      header_ = next;
      SetDetected(true);
      return true;
    }
    header_ = next;
    q = r;
  }
}

}  // namespace SPL_PVA
