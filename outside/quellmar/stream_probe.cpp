/*
 * Decides from the first bytes of a file which multiplex or elementary video coding they hold, and
 * returns that with the picture period where a video header gives one. ProbeStream asks one
 * detector after another and the first match wins, so the order of the tests decides for data that
 * more than one would accept. Each detector is a local object that is read only after its own
 * Detect succeeded, and nothing is kept between calls.
 */
#include "outside/quellmar/stream_probe.h"

#include "platform/dshow/errors.h"
#include "indexbuilder/spl_variant/index_spl_options.h"
#include "spl/aac/aac_stream_descriptor.h"
#include "spl/ac3/ac3_stream_descriptor.h"
#include "spl/aes/aes_stream_descriptor.h"
#include "spl/container_check.h"
#include "spl/h263/h263_stream_descriptor.h"
#include "spl/h264/h264_stream_descriptor.h"
#include "spl/mpeg4/mpeg4_stream_descriptor.h"
#include "spl/ps/detect_pes.h"
#include "spl/pva/pva_stream_descriptor.h"
#include "spl/ss/ss_system_stream_descriptor.h"
#include "spl/ts/ts_stream_descriptor.h"
#include "spl/vc1/vc1_stream_descriptor.h"
#include "spl/ves/ves_stream_detector.h"

namespace quellmar {
namespace {

// The defaults fill fields that say nothing about the container at hand: a program stream's result
// also reads packetSize 188 and video Mpeg2, so container has to be looked at before either is
// used.
ProbeResult Accept(Container container, int32_t code, uint32_t packetSize = 188,
                   outside::VideoCodec video = outside::VideoCodec::Mpeg2, int64_t framePeriod = 0) {
  ProbeResult r;
  r.hr = S_OK;
  r.container = container;
  r.code = code;
  r.packetSize = packetSize;
  r.video = video;
  r.framePeriod = framePeriod;
  return r;
}

// A VOL without a fixed VOP rate times each VOP itself; 25 per second
// stands in for it.
PicturePeriod VopPeriod(const SPL_MPEG4::MPEG4HdrVidObjLayer& vol) {
  // The result is known even where ReadHeaderClock would leave the period unknown. In 100 ns units
  // 400'000 is 40 ms.
  const PicturePeriod period = VopPicturePeriod(vol);
  return period.Known() ? period : PicturePeriod(400'000);
}

// The whole period goes with the exact one.
ProbeResult Timed(ProbeResult r, int64_t framePeriod, PicturePeriod picturePeriod) {
  r.framePeriod = framePeriod;
  r.picturePeriod = picturePeriod;
  return r;
}

// Only hr is set here, so a caller has to check it before reading any other field.
ProbeResult Refuse() {
  ProbeResult r;
  r.hr = VFW_E_TYPE_NOT_ACCEPTED;
  return r;
}

}  // namespace

ProbeResult ProbeStream(const uint8_t* data, size_t bytes) {
  if (!data || bytes == 0) return Refuse();
  // The cap comes before the narrowing: a length of 2^32 + 10 cast directly would become 10.
  const uint32_t size = static_cast<uint32_t>(std::min(bytes, kProbeBytes));
  if (SPL::IsForeignContainer(data, size)) return Refuse();

  SPL_TS::TSStreamDescriptor ts;
  if (ts.Detect(data, size))
    return Accept(Container::Transport, Code_TransportStream, static_cast<uint32_t>(ts.GetPacketSize()));
  // PES headers read as the index builder reads them.
  if (SPL_PS::DetectPES::IsProgramStream(data, size, SPL_INDEX::kCheckPESHeaderFields) ||
      SPL_PS::DetectPES::IsPESStream(data, size, SPL_INDEX::kCheckPESHeaderFields))
    return Accept(Container::Program, Code_ProgramStream);
  SPL_SS::SSSystemStreamDescriptor ss;
  if (ss.Detect(data, size, SPL_INDEX::kCheckPESHeaderFields) ||
      ss.DetectPackets(data, size, SPL_INDEX::kCheckPESHeaderFields))
    return Accept(Container::System, Code_SystemStream);
  SPL_PVA::PVAStreamDescriptor pva;
  if (pva.Detect(data, size)) return Accept(Container::Pva, Code_PVA);

  SPL_AC3::AC3StreamDescriptor ac3;
  SPL_AAC::AACStreamDescriptor aac;
  SPL_AES::AESStreamDescriptor aes;
  // Elementary audio is refused before the video detectors get to see the data.
  if (ac3.Detect(data, size, true) || aac.Detect(data, size, true) || aes.Detect(data, size, true)) return Refuse();

  SPL_VES::VESStreamDetector ves;
  if (ves.Detect(data, size, true)) {
    // MPEG-2 when the first sequence header is followed by its extension.
    outside::VideoCodec codec = outside::VideoCodec::Mpeg1;
    // Start codes other than these three, such as the sequence header's own B3, are passed over.
    // B3 then B5 gives MPEG-2; B3 then B8 or 00 ends the scan with MPEG-1 kept. Writing the bound
    // as i + 4 <= size keeps data[i + 3] in range and cannot wrap for a size below 4.
    for (uint32_t i = 0; i + 4 <= size; ++i) {
      if (data[i] != 0 || data[i + 1] != 0 || data[i + 2] != 1) continue;
      if (data[i + 3] == 0xB5) codec = outside::VideoCodec::Mpeg2;
      if (data[i + 3] == 0xB5 || data[i + 3] == 0xB8 || data[i + 3] == 0x00) break;
    }
    // The extension's two fields refine the rate code for MPEG-2 only; for MPEG-1 the code stands
    // alone.
    const uint8_t rateCode = ves.GetSeqHdr().frame_rate_code;
    const SPL_VES::VESSeqExt& extension = ves.GetSeqExt();
    return Timed(Accept(Container::Elementary, Code_MpegVideo, 188, codec),
                 static_cast<int64_t>(ves.GetSeqHdr().frame_period),
                 codec == outside::VideoCodec::Mpeg2
                     ? MpegPicturePeriod(rateCode, extension.frame_rate_extension_n, extension.frame_rate_extension_d)
                     : MpegPicturePeriod(rateCode));
  }
  SPL_H264::H264StreamDescriptor h264;
  if (h264.Detect(data, size))
    return Timed(Accept(Container::Elementary, Code_H264, 188, outside::VideoCodec::H264),
                 h264.GetSeqParSet().GetFrameDuration(), H264PicturePeriod(h264.GetSeqParSet()));
  SPL_MPEG4::MPEG4StreamDescriptor mpeg4;
  if (mpeg4.Detect(data, size)) {
    const PicturePeriod period = VopPeriod(mpeg4.GetVidObjLayer());
    ProbeResult r =
        Timed(Accept(Container::Elementary, Code_MPEG4, 188, outside::VideoCodec::Mpeg4), period.Whole(), period);
    r.vopTimeResolution = mpeg4.GetVidObjLayer().vop_time_increment_resolution;
    return r;
  }
  // The sequence layer's one duration serves as both the whole and the exact period.
  SPL_VC1::VC1StreamDescriptor vc1;
  if (vc1.Detect(data, size))
    return Timed(Accept(Container::Elementary, Code_VC1, 188, outside::VideoCodec::Vc1),
                 vc1.GetSequenceLayer().GetFrameDuration(), vc1.GetSequenceLayer().GetFrameDuration());
  SPL_H263::H263StreamDescriptor h263;
  if (h263.Detect(data, size)) {
    ProbeResult r = Timed(Accept(Container::Elementary, Code_H263, 188, outside::VideoCodec::H263),
                          h263.GetPicture().GetFrameDuration(), H263PicturePeriod(h263.GetPicture()));
    // No other branch sets a picture size.
    h263.GetPicture().GetPictureSize(r.width, r.height);
    return r;
  }
  return Refuse();
}

}  // namespace quellmar
