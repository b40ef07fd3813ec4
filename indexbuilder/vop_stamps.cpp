#include "indexbuilder/vop_stamps.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "spl/mpeg4/mpeg4_packet_duration.h"

namespace {

// Stamps this far from the layer's clock are a break in the stamps (their
// wrap, a splice): the times are counted from there anew.
constexpr int64_t kBreak = 100'000'000;

}  // namespace

void VopStamps::Layer(const SPL_MPEG4::MPEG4HdrVidObjLayer& vol) {
  if (SPL_MPEG4::HoldsReferences(vol)) releases_.HoldAtLeast(1);
  packetDuration_ = SPL_MPEG4::PacketDuration(vol);
}

int64_t VopStamps::Fill(PictureBase& picture, bool bVop) {
  const bool stamped = picture.presentationTime != kMissingTime;
  std::optional<int64_t> decoded;
  if (picture.decodeTime != kMissingTime) decoded = picture.decodeTime;
  else if (stamped) decoded = picture.presentationTime;
  // A reference VOP of a stream that reorders is decoded before it is
  // shown: a decoding stamp equal to its presentation stamp is none.
  bool delayed = releases_.Holds() && !bVop;
  if (delayed && stamped && decoded == picture.presentationTime) decoded.reset();
  if (stamped && decoded && picture.presentationTime > *decoded) delayed = true;
  if (delayed) {
    if (!decoded) decoded = referenceStamp_;
    if (!decoded) decoded = running_;
    if (decoded) running_ = *decoded + packetDuration_;
    referenceStamp_ = stamped ? std::optional<int64_t>(picture.presentationTime) : std::nullopt;
  } else if (stamped || decoded || packetDuration_ > 0) {
    const std::optional<int64_t> shown = stamped ? std::optional<int64_t>(picture.presentationTime)
                                         : decoded ? decoded
                                                   : running_;
    if (shown) {
      running_ = *shown + packetDuration_;
      picture.presentationTime = *shown;
    }
    decoded = shown;
  }
  picture.decodeTime = decoded.value_or(kMissingTime);
  return picture.decodeTime;
}

void VopStamps::Time(GOPBase& gop, int64_t nextDecodeTime) {
  std::vector<PictureBase*> shown;
  std::vector<const PictureBase*> stamped;
  for (size_t i = 0; PictureBase* picture = gop.GetAt(i); ++i) {
    shown.push_back(picture);
    if (picture->presentationTime != kMissingTime) stamped.push_back(picture);
  }
  releases_.Stamp(gop, {nextDecodeTime});
  std::stable_sort(shown.begin(), shown.end(),
                   [](const PictureBase* a, const PictureBase* b) { return a->GetNumber() < b->GetNumber(); });
  for (PictureBase* picture : shown) {
    const int64_t clock = picture->displayTime;
    const bool own = std::find(stamped.begin(), stamped.end(), picture) != stamped.end();
    bool timed = picture->presentationTime != kMissingTime;
    if (timed && (!origin_ || std::llabs(picture->presentationTime + *origin_ - clock) > kBreak)) {
      if (!own && origin_) {
        timed = false;
      } else {
        origin_ = clock - picture->presentationTime;
      }
    }
    // The decoding stamp a picture is let out at may be that of a picture
    // shown before it: two pictures are not shown at one time, so it is
    // counted on from that one instead.
    if (timed && !own && lastShown_ && picture->presentationTime + *origin_ <= *lastShown_) timed = false;
    if (timed) {
      picture->displayTime = picture->presentationTime + *origin_;
      shift_ = picture->displayTime - clock;
    } else if (shift_) {
      picture->displayTime = clock + *shift_;
    }
    lastShown_ = picture->displayTime;
  }
}

void VopStamps::Reset() {
  releases_.Reset();
  referenceStamp_.reset();
  running_.reset();
  origin_.reset();
  shift_.reset();
  lastShown_.reset();
}
