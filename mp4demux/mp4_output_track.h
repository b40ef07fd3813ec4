#pragma once
// What the track parser decides for each track that gets an output pin:
// the pin's name and media type and what its stream cursor starts from.

#include <cstdint>
#include <string>

#include "platform/dshow/mediatype.h"

namespace mp4demux {

struct MP4OutputTrack {
  bool video = false;
  std::string name;  // "Video Output 0", "Audio Output 0", ...
  int32_t trackID = 0;
  CMediaType mediaType;
  uint64_t firstSampleOffset = 0;
  double frameDuration = 0;  // seconds; 0 for sound
  int64_t pictures = 0;      // video: the pictures shown, as the frame list counts them
  int32_t nalLengthSize = 4;
  // 'avc ', 'h264', 'jp2c', 'mp4 ', 'h263' or 0 for video; 'aac ', 'mp3 '
  // or 'amr ' for sound. What the delivery adds in front of the samples
  // follows it.
  uint32_t tag = 0;
};

}  // namespace mp4demux
