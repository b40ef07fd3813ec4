#pragma once
// FFmpeg's decoders hold pictures back to put them in display order, and a
// picture whose packet carried no presentation stamp is shown at the
// decoding stamp of the packet that lets it out (its best-effort time;
// none when that packet has none either). Within a multiplex whose
// multiplexer stamps only the first picture starting in a PES packet, the
// unstamped pictures of a stream with dropped source frames are so timed
// across the gaps, where counting picture periods would not be.

#include <cstddef>
#include <cstdint>
#include <vector>

class GOPBase;

class ReleaseStamps {
 public:
  // At least this many pictures are held back (a sequence's own count of
  // reordered pictures); the count grows with the reordering the groups
  // show, as the decoders' does.
  void HoldAtLeast(size_t pictures);
  // Gives the unstamped pictures of the group (in coding order) the
  // decoding stamp of the packet that lets each out. Those still held at
  // the group's end are let out, earliest first, by the next group's
  // packets, whose decoding stamps (kMissingTime for none) are
  // nextDecodeTimes; those beyond it stay unstamped.
  void Stamp(const GOPBase& gop, const std::vector<int64_t>& nextDecodeTimes);
  // The pictures of the group still held at its end: the next group's
  // packets that let them out.
  size_t HeldAtEnd(const GOPBase& gop) const;
  void Reset() { held_ = 0; }
  // Whether the decoder holds pictures back at all.
  bool Holds() const { return held_ > 0; }

 private:
  // The pictures held back while the group is decoded.
  size_t HeldFor(const GOPBase& gop) const;

  size_t held_ = 0;
};
