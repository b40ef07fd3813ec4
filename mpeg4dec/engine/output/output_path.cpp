/*
 * Carries a decoded picture from its frame store to the caller's buffer. Luma adjustment and
 * counters go into a work copy, deblocking writes to planes of its own, and colour conversion
 * reads whichever planes the last stage used, so the store's samples are not changed here. Until a
 * buffer is set and Allocate has succeeded, OutputPicture converts nothing.
 */
#include "mpeg4dec/engine/output/output_path.h"

#include <cstdlib>
#include <cstring>

#include "mpeg4dec/engine/decoder_commands.h"
#include "mpeg4dec/engine/engine_trace.h"
#include "mpeg4dec/engine/output/on_screen_display.h"

namespace mpeg4dec {

namespace {

// Tests the strongest level first; Mmx is the floor when neither feature is reported.
ConverterCpuLevel LevelOf(const CpuInfo& cpu) {
  if (cpu.Feature(kFeatureSse2)) return ConverterCpuLevel::Sse2;
  if (cpu.Feature(kFeatureIntegerSimd)) return ConverterCpuLevel::MmxExt;
  return ConverterCpuLevel::Mmx;
}

}  // namespace

OutputPath::OutputPath(const DspTable& dsp, const CpuInfo& cpu) : dsp_(dsp), cpu_(cpu) {}

int32_t OutputPath::SetOutputFormat(int32_t typeCode, bool bottomUp, int32_t width, int32_t height) {
  if (width <= 0 || height == 0) return kEngineFail;
  format_.typeCode = typeCode;
  format_.bottomUp = bottomUp;
  format_.width = width;
  // Only the magnitude of a negative height is kept; the orientation comes from bottomUp.
  format_.height = std::abs(height);
  SetTransformFunctionType();
  return kEngineOk;
}

bool OutputPath::SetTransformFunctionType() {
  EngineTrace("Set Transform Function Type = %d", format_.typeCode);
  if (!format_.SetType(format_.typeCode)) return false;
  // A type without converter drivers is refused here rather than handed to
  // the converter with planes it would not know how to fill.
  if (!format_.refused) converter_.Configure(ChromaLayout::Chroma420, format_.converterType, LevelOf(cpu_));
  return true;
}

void OutputPath::SetOutputBuffer(uint8_t* buffer, uint64_t capacity) {
  format_.buffer = buffer;
  format_.capacity = capacity;
}

void OutputPath::AdoptPictureSize(int32_t width, int32_t height) {
  if (format_.width != 0 && format_.height != 0) return;
  format_.width = width;
  format_.height = height;
  // Configure takes no size, so the converter can stay as it is and only the pixel and byte counts
  // need refreshing.
  format_.SetType(format_.typeCode);
}

bool OutputPath::Allocate(const StoreGeometry& g) {
  // Also drops the deblocking context, which was made for the old geometry, and lets
  // DeblockingReady try again.
  Free();
  const size_t luma = static_cast<size_t>(g.lumaStride) * static_cast<size_t>(g.paddedHeight);
  // The deblocking filter reads the line above the first of a plane it
  // writes (while the plane is less than sixteen lines high): each of its
  // planes starts after a cleared line of head room, a luma line long.
  const size_t room = static_cast<size_t>(g.lumaStride);
  if (!lumaWork_.Allocate(luma) || !postY_.Allocate(room + luma) || !postU_.Allocate(room + luma / 2) ||
      !postV_.Allocate(room + luma / 2)) {
    Free();
    return false;
  }
  for (AlignedBytes* plane : {&postY_, &postU_, &postV_}) std::memset(plane->data(), 0, room);
  workStride_ = g.lumaStride;
  workRows_ = g.paddedHeight;
  postWidth_ = g.paddedWidth;
  postHeight_ = g.height;
  return true;
}

// A failed Create is not repeated for each picture, because postTried_ stays set until Free. A
// workStride_ of 0 means nothing is allocated, and then the stored post sizes are not used.
bool OutputPath::DeblockingReady() {
  // Without a deblocking context pictures are delivered unfiltered.
  if (!post_.Ready() && !postTried_ && workStride_ != 0) {
    postTried_ = true;
    post_.Create(postWidth_, postHeight_);
  }
  return post_.Ready();
}

void OutputPath::Free() {
  lumaWork_.Free();
  postY_.Free();
  postU_.Free();
  postV_.Free();
  post_.Destroy();
  postTried_ = false;
  workStride_ = workRows_ = 0;
}

// The luma stride must match the work stride exactly, while a store with fewer rows than were
// allocated is accepted.
bool OutputPath::Fits(const FrameStore& s) const {
  return lumaWork_.data() && s.planes[kPlaneY].samples.data() &&
         static_cast<int64_t>(s.Stride(kPlaneY)) == workStride_ && s.mbHeight * 16 <= workRows_;
}

OutputResult OutputPath::OutputPicture(FrameStore& s, const OutputSettings& settings) {
  delivered_ = false;
  ++outputCount_;
  if (s.picture.negativeTime) return OutputResult::NotShown;
  OutputResult result = OutputResult::Converted;
  if (!format_.buffer) {
    result = OutputResult::NoOutput;
  } else if (format_.refused || !Fits(s) || (format_.capacity != 0 && format_.BytesNeeded() > format_.capacity)) {
    result = OutputResult::Refused;
  } else {
    const ptrdiff_t stride = s.Stride(kPlaneY), chromaStride = s.Stride(kPlaneU);
    // Neutral settings without the counters leave the luma as it is: the
    // picture is converted straight from the store, with no copy.
    const bool adjusted = settings.brightnessOffset != 0 || settings.contrastFactor != 1.0;
    const uint8_t* luma = s.PictureOrigin(kPlaneY);
    ptrdiff_t lumaStride = stride;
    if (adjusted || settings.onScreenDisplay) {
      uint8_t* work = lumaWork_.data();
      // Runs for the counters alone too: they are XORed into the work buffer, which must hold this
      // picture's luma first, and drawing into the store would alter samples that later pictures
      // may be predicted from.
      dsp_.adjustBrightnessContrast(work, luma, stride, workStride_, s.height, settings.brightnessOffset,
                                    settings.contrastFactor);
      if (settings.onScreenDisplay)
        DrawOnScreenDisplay(work, workStride_, s.height, static_cast<uint32_t>(s.picture.frameNumber),
                            settings.skippedCount, s.picture.info.picture_coding_type);
      // From here on both deblocking and conversion read the work copy; chroma still comes from
      // the store.
      luma = work;
      lumaStride = workStride_;
    }
    SourcePicture source{luma, s.PictureOrigin(kPlaneU), s.PictureOrigin(kPlaneV), lumaStride, chromaStride, chromaStride,
                         s.width, s.height};
    if (settings.postProcessing && DeblockingReady()) {
      // Has to follow DeblockingReady, since creating the context resets the scale to 256.
      post_.SetStrength(settings.deblockingStrength);
      // Filtering covers whole macroblocks: a picture 180 wide has 12 of them and is filtered 192
      // wide. The converter is still given s.width, so the padding is not output.
      const int32_t width = 16 * s.mbWidth;
      const uint8_t* src[3] = {luma, s.PictureOrigin(kPlaneU), s.PictureOrigin(kPlaneV)};
      const int srcStride[3] = {static_cast<int>(lumaStride), static_cast<int>(chromaStride),
                                static_cast<int>(chromaStride)};
      // Steps over the cleared head room Allocate put before each plane, which is a luma line long
      // for chroma too.
      uint8_t* dst[3] = {postY_.data() + workStride_, postU_.data() + workStride_, postV_.data() + workStride_};
      const int dstStride[3] = {width, width / 2, width / 2};
      // The coding type counts from 0 for I, libpostproc's picture type from 1, hence the + 1.
      post_.Run(src, srcStride, dst, dstStride, width, s.height, s.quantisers.data(), s.mbWidth,
                s.picture.info.picture_coding_type + 1);
      source = SourcePicture{dst[0], dst[1], dst[2], width, width / 2, width / 2, s.width, s.height};
    }
    ColorConvertJob job;
    if (BuildConvertJob(format_, source, DeinterlaceFlags(settings.deinterlaceMode, settings.interlacedLayer), this,
                        job)) {
      try {
        converter_.Convert(job);
      } catch (...) {
        // The picture counts as delivered whatever the converter did.
      }
      // Stands after the catch so that it runs whether or not Convert threw.
      ClearSimdState();
    }
  }
  // Reached by refused pictures and those without a buffer as well, so their times are completed
  // too.
  timing_.Complete(s);
  delivered_ = result == OutputResult::Converted;
  return result;
}

}  // namespace mpeg4dec
