#pragma once
// One entry of a sample description box: the sample entry's own fields and
// what the configuration boxes add (picture rectangle, aspect, profile,
// rates). All fields are zero until read.

#include <cstdint>

namespace mp4demux {

struct MP4SampleDescription {
  uint32_t size = 0;
  uint32_t format = 0;  // 'avc1', 'mp4v', 'mp4a', ...; 'h264' once avcC is in start-code form
  uint8_t reserved[6] = {};
  uint16_t dataReferenceIndex = 0;
  uint16_t word1 = 0;  // video: pre-defined; sound: version
  uint16_t word2 = 0;  // video: reserved; sound: revision level
  uint32_t word3 = 0;  // video: pre-defined; sound: vendor
  uint32_t preDefined2 = 0;
  uint32_t preDefined3 = 0;
  uint16_t width = 0;
  uint16_t height = 0;
  float horizResolution = 0;
  float vertResolution = 0;
  uint32_t reservedWord = 0;
  uint16_t frameCount = 0;
  uint8_t compressorName[32] = {};
  uint16_t depth = 0;
  int16_t preDefined = 0;
  uint16_t channelCount = 0;
  uint16_t sampleSize = 0;
  uint16_t compressionId = 0;
  uint16_t packetSize = 0;
  float sampleRate = 0;  // sound: Hz; H.264 video: the timing value
  uint32_t samplesPerPacket = 0;
  uint32_t bytesPerPacket = 0;
  uint32_t bytesPerFrame = 0;
  uint32_t bytesPerSample = 0;
  int32_t sourceRect[4] = {};  // left, top, right, bottom (edges)
  uint16_t profile = 0;
  uint16_t level = 0;
  uint8_t nalLengthSizeMinusOne = 0;
  uint8_t objectTypeIndication = 0;
  uint16_t pixelAspectX = 0;
  uint16_t pixelAspectY = 0;
  uint32_t fixedFrameRate = 0;
  uint32_t bufferSizeDB = 0;
  uint32_t maxBitrate = 0;
  uint32_t avgBitrate = 0;
};

}  // namespace mp4demux
