#include "outside/avisplitter/avi_tracks.h"

#include <algorithm>
#include <utility>

#include "outside/avisplitter/avi_h264_headers.h"
#include "outside/avisplitter/avi_mpeg2_headers.h"
#include "outside/avisplitter/avi_timeline.h"
#include "outside/avisplitter/avi_vop_headers.h"
#include "spl/unshown_leading_b.h"
#include "spl/mpeg4/mpeg4_field_b_vops.h"

namespace avisplitter {
namespace {

// Bytes read of a video sample to find its VOP: the VOL and VOP headers
// fit, user data seldom does more than this.
constexpr size_t kTypeProbeBytes = 256;
// The format of a video stream: a bitmap header, then the codec's own
// bytes (for MPEG-4 Part 2 often its layer headers).
constexpr size_t kBitmapHeaderBytes = 40;

// Bytes of a chunk read to find a B-VOP packed after its reference: far
// more than any picture of a size the decoders take.
constexpr size_t kPackedChunkBytes = 16 << 20;

// The first VOP (or MPEG-1/2 picture) of each video sample, and what the
// stream's headers say: MPEG-4 Part 2 or not, packed or not, MPEG-1/2 and
// whether it has low delay.
struct VideoSamples {
  std::vector<VopStart> vops;
  std::vector<std::optional<bool>> closedGroups;  // MPEG-1/2: closed_gop of a group a sample opens
  bool mpeg4 = false;
  bool packed = false;
  bool mpeg2 = false;
  bool lowDelay = false;
  LayerClock clock;  // MPEG-4 Part 2: the first layer header's
};

VideoSamples ReadVideoSamples(const avifile::AviFile& file, const avifile::AviStream& stream) {
  VideoSamples out;
  out.vops.resize(stream.samples.size());
  out.closedGroups.resize(stream.samples.size());
  const std::span<const uint8_t> extra =
      stream.format.size() > kBitmapHeaderBytes
          ? std::span<const uint8_t>(stream.format).subspan(kBitmapHeaderBytes)
          : std::span<const uint8_t>();
  Mpeg4SampleReader reader(extra);
  uint8_t head[kTypeProbeBytes];
  bool first = true;
  for (size_t i = 0; i < out.vops.size(); ++i) {
    const avifile::AviSample& sample = stream.samples[i];
    size_t read = 0;
    if (FAILED(file.ReadBytes(sample.offset, head, std::min<size_t>(sample.size, sizeof head), &read)) || read == 0)
      continue;
    // MPEG-1/2 video opens with its sequence header.
    if (std::exchange(first, false)) {
      out.mpeg2 = StartsWithSequenceHeader({head, read});
      out.lowDelay = out.mpeg2 && SequenceHasLowDelay({head, read});
    }
    if (out.mpeg2) {
      out.vops[i].type = PictureCodingType({head, read});
      out.closedGroups[i] = GroupIsClosed({head, read});
      continue;
    }
    out.vops[i] = reader.Read({head, read});
    if (reader.Decided() && !reader.IsMpeg4()) break;
  }
  out.mpeg4 = reader.IsMpeg4();
  out.packed = reader.IsPacked();
  out.clock = reader.Clock();
  return out;
}

// The samples whose picture the decoder shows nothing for: the B pictures
// that lack a reference before them, as a cut's leading B pictures, which
// refer to a picture before the cut (MPEG-1/2: unless their group is
// closed). In a packed bitstream the picture of a reference's chunk is the
// B-VOP packed behind it.
std::vector<uint8_t> UnshownBPictures(const VideoSamples& samples) {
  using SPL::PictureRole;
  const std::span<const VopStart> vops = samples.vops;
  const std::vector<uint32_t> places = samples.packed ? PackedReferencePlaces(vops) : std::vector<uint32_t>();
  SPL::UnshownLeadingB leading(samples.mpeg2 ? SPL::UnshownLeadingB::Decoder::Mpeg2
                                             : SPL::UnshownLeadingB::Decoder::Mpeg4);
  std::vector<uint8_t> unshown(vops.size());
  for (size_t i = 0; i < vops.size(); ++i) {
    const VopStart& vop = vops[i];
    if (samples.mpeg2 && samples.closedGroups[i]) leading.OnGroup(*samples.closedGroups[i]);
    if (vop.type == 0) continue;  // an empty or unreadable chunk, a D picture
    const PictureRole role = vop.type == 'B' ? PictureRole::Bidirectional
                             : !vop.coded    ? PictureRole::Other
                             : vop.type == 'I' ? PictureRole::Intra
                                               : PictureRole::Predicted;
    unshown[i] = leading.IsUnshown(role);
    if (samples.packed && places[i] != i) unshown[i] = leading.IsUnshown(PictureRole::Bidirectional);
  }
  return unshown;
}

// The B-VOPs of interlaced layers whose decoder shows nothing for them for
// their field distances (spl/mpeg4/mpeg4_field_b_vops.h), by the times and
// layer headers of each sample's first VOP. A packed bitstream keeps the
// VOPs after the first unread: none is taken out there.
// `interlacedB` tells whether an interlaced layer holds a B-VOP.
std::vector<uint8_t> BVopsLeftOut(const VideoSamples& samples, bool& interlacedB) {
  std::vector<uint8_t> leftOut(samples.vops.size(), 0);
  interlacedB = false;
  if (!samples.mpeg4 || samples.packed) return leftOut;
  SPL_MPEG4::FieldBVops field;
  LayerClock clock = samples.clock;
  field.OnLayer(clock.interlaced);
  // The seconds of the last reference and of the one before it: a B-VOP
  // counts its seconds from its past reference, a reference from the last.
  int64_t last = 0, previous = 0;
  for (size_t i = 0; i < samples.vops.size(); ++i) {
    const VopStart& vop = samples.vops[i];
    if (vop.type == 0) continue;
    if (vop.layer && vop.layer->bits != 0) {
      clock = *vop.layer;
      field.OnLayer(clock.interlaced);
    }
    const bool b = vop.type == 'B';
    interlacedB = interlacedB || (b && clock.interlaced);
    const int64_t seconds = (b ? previous : last) + vop.modulo;
    if (!b) {
      previous = last;
      last = seconds;
    }
    leftOut[i] = !field.Shown(b, seconds * clock.resolution + vop.increment);
  }
  return leftOut;
}

// The chunk of a packed bitstream that brings the reference it ends on,
// packed with a B-VOP before its placeholder, or none.
std::optional<size_t> PackedReferenceAtEnd(const avifile::AviFile& file, const avifile::AviStream& stream,
                                         std::span<const VopStart> vops) {
  const std::optional<size_t> last = LastReferenceWithoutPlaceholder(vops);
  if (!last) return std::nullopt;
  const avifile::AviSample& sample = stream.samples[*last];
  std::vector<uint8_t> bytes(std::min<size_t>(sample.size, kPackedChunkBytes));
  size_t read = 0;
  if (FAILED(file.ReadBytes(sample.offset, bytes.data(), bytes.size(), &read))) return std::nullopt;
  return PacksBVop({bytes.data(), read}) ? last : std::nullopt;
}

// The pictures the decoder of a stream in decoding order holds back: what
// the H.264 sequence header in the format's bytes or in the first chunk
// says, 0 for any other codec.
uint32_t ReorderDepth(const avifile::AviFile& file, const avifile::AviStream& stream) {
  // Enough for the headers an encoder writes before the sequence header.
  constexpr size_t kHeaderProbeBytes = 4096;
  if (stream.format.size() > kBitmapHeaderBytes) {
    if (const auto depth = H264ReorderDepth(std::span<const uint8_t>(stream.format).subspan(kBitmapHeaderBytes)))
      return *depth;
  }
  for (const avifile::AviSample& sample : stream.samples) {
    if (sample.size == 0) continue;
    std::vector<uint8_t> head(std::min<size_t>(sample.size, kHeaderProbeBytes));
    size_t read = 0;
    if (FAILED(file.ReadBytes(sample.offset, head.data(), head.size(), &read))) return 0;
    return H264ReorderDepth({head.data(), read}).value_or(0);
  }
  return 0;
}

// Where the picture of each key chunk of a stream in decoding order is
// shown: the decoder lets it out with the chunk `depth` pictures later and
// gives it that chunk's slot less `depth` frames, so it is shown as many
// slots after its own as empty chunks lie between (at the end of the
// stream, those up to the last picture).
void PlaceKeyPicturesAsShown(std::span<const uint32_t> sizes, uint32_t depth, std::vector<uint32_t>& shown) {
  std::vector<size_t> coded;
  for (size_t i = 0; i < sizes.size(); ++i)
    if (sizes[i] != 0) coded.push_back(i);
  for (size_t p = 0; p < coded.size(); ++p) {
    const size_t later = std::min(p + depth, coded.size() - 1);
    shown[coded[p]] = uint32_t(coded[later] - (later - p));
  }
}

// Where each empty chunk leaves a frame without a picture, as the track's
// pictures are timed (see AviTrack::dropped).
std::vector<int64_t> DroppedFramePositions(const AviTrack& track, std::span<const uint32_t> sizes) {
  std::vector<int64_t> dropped;
  size_t coded = 0;
  for (size_t i = 0; i < sizes.size(); ++i) {
    if (sizes[i] != 0 && !(i < track.leftOut.size() && track.leftOut[i])) {
      ++coded;
    } else if (!track.displayTimes) {
      dropped.push_back(int64_t(i) - int64_t(std::min<size_t>(track.reorderDepth, coded)));
    } else if (track.display[i] < track.frames) {
      dropped.push_back(int64_t(track.display[i]));
    }
  }
  std::sort(dropped.begin(), dropped.end());
  return dropped;
}

}  // namespace

bool AviTracks::Build(const avifile::AviFile& file) {
  tracks_.clear();
  for (size_t s = 0; s < file.StreamCount(); ++s) {
    const avifile::AviStream& stream = file.Stream(s);
    const bool video = stream.info.fccType == avifile::streamtypeVIDEO;
    if (!video && stream.info.fccType != avifile::streamtypeAUDIO) continue;
    AviTrack track;
    track.stream = s;
    track.video = video;
    std::vector<uint32_t> sizes(stream.samples.size());
    track.keys.resize(sizes.size());
    for (size_t i = 0; i < sizes.size(); ++i) {
      sizes[i] = stream.samples[i].size;
      track.keys[i] = stream.samples[i].keyFrame;
      track.largest = std::max(track.largest, sizes[i]);
    }
    // A walked 'movi' has no key flags: intra pictures are the key
    // pictures, every audio chunk starts afresh.
    const bool walked = stream.indexKind == avifile::AviIndexKind::MoviWalk;
    if (video) {
      const VideoSamples vops = ReadVideoSamples(file, stream);
      const size_t n = sizes.size();
      const bool typed = vops.mpeg4 || vops.mpeg2;
      track.reference.assign(n, 1);
      track.display.resize(n);
      for (size_t i = 0; i < n; ++i) track.display[i] = uint32_t(i);
      track.frames = n;
      std::optional<size_t> endReference;
      if (typed) {
        std::vector<char> types(n);
        for (size_t i = 0; i < n; ++i) types[i] = sizes[i] == 0 ? kDroppedFrame : vops.vops[i].type;
        // FFmpeg's decoders hold a picture back unless the stream says it
        // has no B pictures (MPEG-4 Part 2: until its first B-VOP).
        const bool hasB = std::find(types.begin(), types.end(), 'B') != types.end();
        const std::vector<uint8_t> unshown = UnshownBPictures(vops);
        for (size_t i = 0; i < n; ++i)
          if (unshown[i] && sizes[i] != 0) types[i] = kUnshownPicture;
        const PictureShowing showing{vops.packed, vops.packed || hasB || (vops.mpeg2 && !vops.lowDelay)};
        FrameNumbers numbers = DisplayNumbers(types, showing);
        track.display = std::move(numbers.display);
        track.frames = numbers.frames;
        if (!vops.packed)
          for (size_t i = 0; i < n; ++i) track.reference[i] = IsReference(types[i]);
        if (vops.packed) endReference = PackedReferenceAtEnd(file, stream, vops.vops);
      }
      // A packed bitstream ending on a reference packed with a B-VOP, before
      // its placeholder: FFmpeg never decodes the last B-VOP after it, and
      // shows the reference at that B-VOP's place.
      const size_t leftOut = endReference ? LeftOutBVop(vops.vops, *endReference) : 0;
      track.leftOut = BVopsLeftOut(vops, track.startsAKeyEarlier);
      track.displayTimes = typed;
      track.keepsEarlierBPictures = vops.mpeg4;
      for (size_t i = 0; i < n; ++i) {
        // A placeholder is no picture to start from, whatever the index says.
        const bool intra = vops.vops[i].type == 'I' && vops.vops[i].coded;
        if (typed && (walked || !intra)) track.keys[i] = intra;
        // Nothing tells the key pictures of another codec apart: only
        // its first sample is taken as one.
        if (!typed && walked) track.keys[i] = i == 0;
      }
      if (!typed) track.reorderDepth = ReorderDepth(file, stream);
      track.keyPictureShown = track.display;
      if (!typed) PlaceKeyPicturesAsShown(sizes, track.reorderDepth, track.keyPictureShown);
      if (vops.packed) {
        const std::vector<uint32_t> places = PackedReferencePlaces(vops.vops);
        for (size_t i = 0; i < n; ++i) track.keyPictureShown[i] = track.display[places[i]];
        if (endReference) track.keyPictureShown[*endReference] = track.display[leftOut];
      }
      track.decodeOfDisplay.resize(n);
      for (size_t i = 0; i < n; ++i) track.decodeOfDisplay[track.display[i]] = i;
      if (endReference) track.decodeOfDisplay[track.display[leftOut]] = *endReference;
      track.scale = stream.info.scale;
      track.rate = stream.info.rate;
      track.period = UnitsToTime(1, stream.info.scale, stream.info.rate);
      track.starts.resize(n);
      for (size_t i = 0; i < n; ++i) {
        // A chunk that holds no slot comes with the one before it.
        if (track.display[i] < track.frames) track.starts[i] = track.FrameStart(track.display[i]);
        else track.starts[i] = i > 0 ? track.starts[i - 1] : 0;
      }
      track.dropped = DroppedFramePositions(track, sizes);
    } else {
      if (walked) std::fill(track.keys.begin(), track.keys.end(), uint8_t{1});
      track.starts = StreamTimes(stream.info.scale, stream.info.rate, stream.info.sampleSize, sizes);
      const uint32_t lastUnits =
          sizes.empty() ? 1 : (stream.info.sampleSize ? sizes.back() / stream.info.sampleSize : 1);
      track.period = UnitsToTime(lastUnits, stream.info.scale, stream.info.rate);
    }
    tracks_.push_back(std::move(track));
  }
  return std::any_of(tracks_.begin(), tracks_.end(), [](const AviTrack& t) { return !t.starts.empty(); });
}

const AviTrack* AviTracks::Video() const {
  for (const AviTrack& track : tracks_)
    if (track.video) return &track;
  return nullptr;
}

int64_t AviTracks::Duration() const {
  int64_t duration = 0;
  for (const AviTrack& track : tracks_) duration = std::max(duration, track.Duration());
  return duration;
}

AviPass AviTracks::PassFrom(int64_t origin, const AviTrack* video, size_t videoStart) const {
  AviPass pass;
  pass.origin = origin;
  for (const AviTrack& track : tracks_) {
    if (&track == video) {
      pass.first.push_back(videoStart);
      continue;
    }
    if (track.video) {  // another video stream: from its picture at that time
      pass.first.push_back(0);
      for (size_t i = track.starts.size(); i-- > 0;)
        if (track.keys[i] && track.starts[i] <= origin) {
          pass.first.back() = i;
          break;
        }
      continue;
    }
    // Audio from the chunk playing at the origin.
    const auto after = std::upper_bound(track.starts.begin(), track.starts.end(), origin);
    pass.first.push_back(after == track.starts.begin() ? 0 : size_t(after - track.starts.begin()) - 1);
  }
  return pass;
}

std::optional<AviPass> AviTracks::PassForFrame(int64_t frame) const {
  const AviTrack* video = Video();
  if (!video || frame < 0 || frame >= int64_t(video->frames)) return std::nullopt;
  const size_t target = video->decodeOfDisplay[size_t(frame)];
  size_t start = StartForPicture(video->keyPictureShown, video->keys, target, uint32_t(frame));
  if (video->startsAKeyEarlier)
    for (size_t i = start; i-- > 0;)
      if (video->keys[i]) {
        start = i;
        break;
      }
  return PassFrom(video->FrameStart(size_t(frame)), video, start);
}

std::optional<AviPass> AviTracks::PassForTime(int64_t time) const {
  if (time < 0 || time > Duration()) return std::nullopt;
  if (const AviTrack* video = Video(); video && !video->starts.empty() && video->period > 0) {
    const int64_t frame = std::min<int64_t>(time / video->period, int64_t(video->frames) - 1);
    return PassForFrame(frame);
  }
  return PassFrom(time, nullptr, 0);
}

}  // namespace avisplitter
