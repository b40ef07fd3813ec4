/*
 * Answers the engine's push and control calls from a script and keeps a record of them. A stream
 * copies the process-wide script when it is created. Control then stores the output description
 * and sample time, and Push uses them to set the status bits, picture time, frame info and pixels
 * that later control calls read back. A reset that succeeds must come before any push has an
 * effect. One mutex guards the script, log and live count shared by all streams, while a stream's
 * own state has no lock.
 */
#include "mpeg4dec/filter/tests/recording_decoder_stream.h"

#include <cstring>
#include <memory>
#include <mutex>

#include "mpeg4dec/colorconv/color_converter.h"
#include "mpeg4dec/engine/decoder_stream.h"
#include "mpeg4dec/engine/frame_info.h"
#include "mpeg4dec/engine/output/output_format.h"

namespace halcyd_test {
namespace {

using namespace mpeg4dec;

std::mutex gMutex;
StubScript gScript;
std::vector<StubCall> gLog;
int gAlive = 0;

// Takes gMutex itself, and std::mutex is not recursive, so a caller must not already hold it.
void Log(StubCall call) {
  std::lock_guard lock(gMutex);
  gLog.push_back(std::move(call));
}

const char* CommandName(uint32_t command) {
  switch (command) {
    case DECODER_CMD_RESET: return "RESET";
    case DECODER_CMD_OPEN: return "OPEN";
    case DECODER_CMD_SET_OPTIONS: return "SET_OPTIONS";
    case DECODER_CMD_GET_STATUS: return "GET_STATUS";
    case DECODER_CMD_GET_FORMAT: return "GET_FORMAT";
    case DECODER_CMD_SET_SAMPLE_TIME: return "SET_SAMPLE_TIME";
    case DECODER_CMD_GET_PICTURE_TIME: return "GET_PICTURE_TIME";
    case DECODER_CMD_CLEAR_INPUT: return "CLEAR_INPUT";
    case DECODER_CMD_GET_FRAME_INFO: return "GET_FRAME_INFO";
    default: return "OTHER";
  }
}

bool IsRgb(uint32_t fourcc) {
  return fourcc == MakeFourCC('B', 'G', 'R', '4') || fourcc == MakeFourCC('B', 'G', 'R', '3') ||
         fourcc == MakeFourCC('R', '5', '5', '5') || fourcc == MakeFourCC('R', '5', '6', '5');
}

// One engine: what the commands set and what the last push left.
struct StubEngine {
  explicit StubEngine(const StubScript& s) : script(s), width(s.width), height(s.height) {}

  StubScript script;
  int32_t width, height;
  // Borrowed from the caller of OPEN and read again for each converted picture, so it must outlive
  // the pushes; changes made in place apply to the next picture.
  const DecoderOutputDesc* desc = nullptr;
  int64_t sampleTime = kNoSampleTime;
  PictureTimeRecord pictureTime{};
  PictureFormat format{};
  DecodedFrameInfo info{};
  uint32_t status = 0;
  // These run on across resets, so a second reset does not make the next push report the format
  // again.
  int32_t pushes = 0, pictures = 0, drainLeft = 0, owedLeft = 0;
  bool reset = false;
  ColorConverter converter;
  std::vector<uint8_t> planes;

  void MakePicture() {
    status |= DECODER_STATUS_PICTURE;
    pictureTime = PictureTimeRecord{};
    const auto& starts = script.pictureStarts;
    // Falls back to the last sample time once the scripted starts run out.
    const int64_t start = size_t(pictures) < starts.size() ? starts[size_t(pictures)] : sampleTime;
    SplitTime(start, pictureTime.startLow, pictureTime.startHigh);
    SplitTime(start + script.duration, pictureTime.stopLow, pictureTime.stopHigh);
    pictureTime.valid = 1;
    const auto& types = script.codingTypes;
    // Types repeat: with {0, 1, 2}, picture 4 takes entry 4 % 3 = 1.
    info.picture_coding_type = types.empty() ? 0 : types[size_t(pictures) % types.size()];
    info.mb_width = static_cast<uint32_t>((width + 15) / 16);
    info.mb_height = static_cast<uint32_t>((height + 15) / 16);
    if (script.convert) Convert();
    ++pictures;
  }

  // Each early return leaves the output buffer untouched, yet MakePicture still reports and counts
  // the picture.
  void Convert() {
    if (!desc || !desc->buffer || desc->width == 0) return;
    OutputFormat f;
    if (!f.SetType(OutputTypeOf(desc->fourcc).code)) return;
    f.buffer = desc->buffer;
    f.capacity = desc->bufferSize;
    f.bottomUp = IsRgb(desc->fourcc);
    f.width = static_cast<int32_t>(desc->width);
    f.height = desc->height < 0 ? -desc->height : desc->height;
    // Chroma rounds up so that odd sizes keep their last column and row: width 175 gives 88.
    const int32_t cw = (width + 1) / 2, ch = (height + 1) / 2;
    planes.resize(size_t(width) * height + 2 * size_t(cw) * ch);
    for (int32_t y = 0; y < height; ++y)
      for (int32_t x = 0; x < width; ++x) planes[size_t(y) * width + x] = StubLuma(x, y, pictures);
    // Chroma is flat and moves with the picture number, U up and V down: picture 5 has 133 and
    // 123. The % 64 keeps both within a byte.
    std::memset(planes.data() + size_t(width) * height, 128 + pictures % 64, size_t(cw) * ch);
    std::memset(planes.data() + size_t(width) * height + size_t(cw) * ch, 128 - pictures % 64, size_t(cw) * ch);
    SourcePicture src;
    src.y = planes.data();
    src.u = src.y + size_t(width) * height;
    src.v = src.u + size_t(cw) * ch;
    src.yStride = width;
    src.uStride = src.vStride = cw;
    src.width = width;
    src.height = height;
    // A capacity of 0 skips this check instead of refusing the picture.
    if (f.BytesNeeded() > f.capacity && f.capacity != 0) return;
    if (!converter.Configure(ChromaLayout::Chroma420, ConverterTypeOfFourCc(desc->fourcc), ConverterCpuLevel::Sse2))
      return;
    ColorConvertJob job;
    if (BuildConvertJob(f, src, 0, nullptr, job)) converter.Convert(job);
  }

  int32_t Push(const uint8_t* data, int32_t size) {
    // Status describes only the latest push, so it has to be read before the next one.
    status = 0;
    if (!reset) return 0;
    if (!data && size == 0) {
      Log({"Drain", 0, 0});
      if (drainLeft <= 0) return 0;
      MakePicture();
      // The answer is what remains after this picture: with two buffered, the calls answer 1, then
      // 0. That second 0 still comes with a picture, which only the status shows.
      return --drainLeft;
    }
    Log({"Push", 0, size});
    // Counts calls, not samples: the repeated calls a sample owes advance the index that
    // resizeAtPush is compared with.
    const int32_t index = pushes++;
    if (index == 0) status |= DECODER_STATUS_FORMAT;
    if (index == script.resizeAtPush) {
      width = script.resizeWidth;
      height = script.resizeHeight;
      status |= DECODER_STATUS_FORMAT;
    }
    // Leaves before any picture is made and before the drain and owed counts are touched.
    if (script.pushResult == 0) return 0;
    if (script.pictureEveryPush) MakePicture();
    drainLeft = script.drainPictures;
    // A call the last answer asked for, or a new sample that owes calls.
    if (owedLeft > 0) return --owedLeft > 0 ? 0 : script.pushResult;
    // With callsOwed = 2 and pushResult = 1, three calls answer 0, 0, 1, and the next push starts
    // a new round.
    owedLeft = script.callsOwed;
    return owedLeft > 0 ? 0 : script.pushResult;
  }

  int32_t Control(uint32_t command, void* block, int32_t size) {
    StubCall call{CommandName(command), command, size};
    int32_t answer = 0;
    switch (command) {
      case DECODER_CMD_RESET:
        // A refused reset also turns off an engine that was running: pushes then answer 0 and are
        // not logged.
        reset = script.resetResult == 0;
        answer = script.resetResult;
        break;
      case DECODER_CMD_OPEN:
        // Returns at once, so an OPEN without a block never reaches the log.
        if (!block) return kEngineFail;
        desc = static_cast<const DecoderOutputDesc*>(block);
        // The log takes a copy, so it keeps the description as it was at OPEN even if the caller
        // changes it later.
        call.desc = *desc;
        break;
      case DECODER_CMD_SET_OPTIONS:
        if (block && size == int32_t(sizeof(DecoderOptions))) call.options = *static_cast<DecoderOptions*>(block);
        break;
      case DECODER_CMD_GET_STATUS:
        answer = static_cast<int32_t>(status);
        break;
      case DECODER_CMD_GET_FORMAT:
        // The size is known only after a push with data, as the format status bit announces.
        if (pushes == 0 || !block) {
          answer = kEngineFail;
          break;
        }
        format = PictureFormat{};
        format.width = width;
        format.height = height;
        *static_cast<PictureFormat**>(block) = &format;
        break;
      case DECODER_CMD_SET_SAMPLE_TIME:
        if (block) {
          const int32_t* words = static_cast<const int32_t*>(block);
          sampleTime = JoinTime(words[0], words[1]);
          call.time = sampleTime;
          // The third word is read only when the size covers it; an 8-byte block holds just the
          // time.
          call.preroll = size >= 12 && words[2] != 0;
        }
        break;
      case DECODER_CMD_GET_PICTURE_TIME:
        if (block && size == int32_t(sizeof(PictureTimeRecord))) *static_cast<PictureTimeRecord*>(block) = pictureTime;
        break;
      case DECODER_CMD_GET_FRAME_INFO:
        // Hands out a pointer into the engine: the next picture overwrites the record, and Free
        // ends its life.
        if (block) *static_cast<DecodedFrameInfo**>(block) = &info;
        break;
      default:
        break;
    }
    Log(std::move(call));
    return answer;
  }
};

struct StubStream : DecoderStream {
  std::unique_ptr<StubEngine> stub;
};

StubEngine& EngineOf(DecoderStream* s) { return *static_cast<StubStream*>(s)->stub; }

}  // namespace

// Affects only streams created afterwards. The live count is kept, so streams from before still
// show in it.
void SetStubScript(const StubScript& script) {
  std::lock_guard lock(gMutex);
  gScript = script;
  gLog.clear();
}

std::vector<StubCall> StubLog() {
  std::lock_guard lock(gMutex);
  return gLog;
}

std::vector<std::string> StubCallNames() {
  std::vector<std::string> names;
  for (const StubCall& call : StubLog()) names.push_back(call.what);
  return names;
}

int StubStreamsAlive() {
  std::lock_guard lock(gMutex);
  return gAlive;
}

DecoderStream* CreateRecordingDecoderStream() {
  auto* stream = new StubStream{};
  {
    std::lock_guard lock(gMutex);
    // Copied under the lock, so a script set later cannot change a running stream.
    stream->stub = std::make_unique<StubEngine>(gScript);
    ++gAlive;
  }
  stream->Push = [](DecoderStream* s, const uint8_t* data, int32_t size) { return EngineOf(s).Push(data, size); };
  stream->Control = [](DecoderStream* s, int32_t, uint32_t command, void* block, int32_t size) {
    return EngineOf(s).Control(command, block, size);
  };
  stream->Done = [](DecoderStream*, int32_t) { Log({"Done"}); };
  stream->Free = [](DecoderStream* s) {
    // Logged before the lock below is taken, since Log locks the same mutex.
    Log({"Free"});
    // Deleted as the derived type so that the engine it owns goes too.
    delete static_cast<StubStream*>(s);
    std::lock_guard lock(gMutex);
    --gAlive;
  };
  return stream;
}

}  // namespace halcyd_test
