/*
 * Gives unstamped pictures the decoding stamp of the packet that pushes them out of a simulated
 * reorder buffer. A group is walked in coding order, and once more pictures wait than the held
 * count allows, the lowest-numbered one leaves. The count grows from group to group, so groups
 * must be stamped in stream order.
 */
#include "indexbuilder/release_stamps.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "indexbuilder/gop_base.h"

namespace {

// The most pictures decoded before one and shown after it.
size_t ReorderDepth(const GOPBase& gop) {
  size_t depth = 0;
  // Numbers 0, 2, 1 in coding order give depth 1: only 2 was decoded before 1 yet is shown after
  // it.
  for (size_t i = 0; const PictureBase* picture = gop.GetAt(i); ++i) {
    size_t later = 0;
    for (size_t j = 0; j < i; ++j) later += gop.GetAt(j)->GetNumber() > picture->GetNumber();
    depth = std::max(depth, later);
  }
  return depth;
}

void Release(PictureBase* picture, int64_t decodeTime) {
  if (picture->presentationTime == kMissingTime) picture->presentationTime = decodeTime;
}

}  // namespace

void ReleaseStamps::HoldAtLeast(size_t pictures) { held_ = std::max(held_, pictures); }

size_t ReleaseStamps::HeldFor(const GOPBase& gop) const {
  // Bounded: no real stream reorders more than a decoded picture buffer.
  constexpr size_t kMostHeld = 16;
  return std::min(std::max(held_, ReorderDepth(gop)), kMostHeld);
}

// A group shorter than the held count cannot keep back more pictures than it has.
size_t ReleaseStamps::HeldAtEnd(const GOPBase& gop) const { return std::min(HeldFor(gop), gop.GetCount()); }

void ReleaseStamps::Stamp(const GOPBase& gop, const std::vector<int64_t>& nextDecodeTimes) {
  held_ = HeldFor(gop);
  std::vector<PictureBase*> held;
  const auto earliest = [&] {
    return std::min_element(held.begin(), held.end(), [](const PictureBase* a, const PictureBase* b) {
      return a->GetNumber() < b->GetNumber();
    });
  };
  const auto releaseEarliest = [&](int64_t decodeTime) {
    const auto out = earliest();
    Release(*out, decodeTime);
    held.erase(out);
  };
  for (size_t i = 0; PictureBase* picture = gop.GetAt(i); ++i) {
    held.push_back(picture);
    // With one held and numbers 0, 2, 1, picture 2 releases 0, picture 1 releases itself, and 2
    // waits for the next group.
    if (held.size() > held_) releaseEarliest(picture->decodeTime);
  }
  for (const int64_t decodeTime : nextDecodeTimes) {
    if (held.empty()) break;
    releaseEarliest(decodeTime);
  }
}
