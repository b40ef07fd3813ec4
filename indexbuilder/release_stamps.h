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

class GOPBase;

class ReleaseStamps {
 public:
  // At least this many pictures are held back (a sequence's own count of
  // reordered pictures); the count grows with the reordering the groups
  // show, as the decoders' does.
  void HoldAtLeast(size_t pictures);
  // Gives the unstamped pictures of the group (in coding order) the
  // decoding stamp of the packet that lets each out. Those still held at
  // the group's end are let out by the next group's packets, of which
  // only the first's decoding stamp (nextDecodeTime, or kMissingTime) is
  // known: the first held picture takes it.
  void Stamp(const GOPBase& gop, int64_t nextDecodeTime);
  void Reset() { held_ = 0; }
  // Whether the decoder holds pictures back at all.
  bool Holds() const { return held_ > 0; }

 private:
  size_t held_ = 0;
};
