#pragma once
// One sample of the index: where it lies, how long it lasts, when it is
// decoded and presented, and whether the delivery steps over it.

#include <cstdint>

namespace mp4demux {

struct MP4SampleRecord {
  int32_t trackID = 0;
  uint32_t handler = 0;  // 'vide', 'soun', 'odsm', 'sdsm'
  int32_t number = 0;    // within its track, from 1; -1: numbered when added
  uint64_t offset = 0;
  uint64_t syncOffset = 0;
  uint32_t size = 0;
  double duration = 0;     // seconds
  double decodeStart = 0;  // seconds: the sum of the earlier samples' durations
  double decodeEnd = 0;
  int32_t skip = 0;  // 1: stepped over by the next-record step
  // 1: ends before the point the track's edit list shows first: delivered
  // to be decoded (stamped before that point), never shown or listed.
  int32_t preroll = 0;
  // 1: a picture presented at or after the end of the track's edit:
  // delivered to be decoded (pictures shown before it may refer to it),
  // stamped before the start so that decoders drop it, never listed.
  int32_t pastEnd = 0;
  // 1: a picture its decoder shows nothing for (a B-VOP without a past
  // reference, as a cut's leading ones, shown ahead of every other):
  // delivered, never listed, no frame number.
  int32_t unshown = 0;
  double compositionOffset = 0;  // seconds; presentation = decode start + this
  // The presentation time in 100 ns units, from the sample tables' whole
  // numbers: samples of one time have one value. A video sample is never
  // presented before the one shown ahead of it.
  int64_t presentation = 0;
  // The sample's place among its track's samples in the order they are
  // shown: for video the order a decoder shows them in where the track's
  // times cannot tell it (no composition offsets, samples of one time or
  // of no duration), else the order of the presentation times.
  int32_t shownPlace = 0;
  // 1: a sync sample of a packed MPEG-4 Visual stream holding a B-VOP
  // behind its reference; that B-VOP, and those stored right after it,
  // refer to the group before the sample.
  int32_t packedB = 0;
  // 1: a sync sample of a packed stream that only holds the placeholder of
  // the reference packed in the sync sample before it: decoding starts there.
  int32_t placeholderKey = 0;
  int32_t frameKind = 0;         // video: 1 I, 2 P, 3 B, 0 not determined
  // Packed MPEG-4 Visual: the kind of the picture shown at the sample's
  // place where it is not the sample's own (0: its own).
  int32_t shownKind = 0;
  uint8_t pictureType = 0;
  // 1: a B-VOP of an interlaced layer its decoder shows nothing for, for
  // its field distances: no picture, never listed or numbered.
  int32_t fieldLeftOut = 0;
  // 1: a sample of a track whose decoder takes each layer's field period
  // from the layer's first B-VOP, whose past reference lies before the
  // layer's sync sample: a seek decodes from the sync sample before.
  int32_t fieldPeriodBeforeKey = 0;
  // 1: a sync sample a decoder starting at would take another field period
  // than full play's (a layer whose header only the configuration holds
  // keeps the period of the file's first B-VOP): no seek starts there.
  int32_t fieldPeriodDiffers = 0;
};

}  // namespace mp4demux
