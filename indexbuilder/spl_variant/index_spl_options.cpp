#include "indexbuilder/spl_variant/index_spl_options.h"

namespace SPL_INDEX {

namespace {

struct KindPair {
  E_StreamKind index;
  SPL::E_ESKind library;
};

constexpr KindPair kKinds[] = {
    {StreamKind_MPEGVideo, SPL::ESKind_MPEGVideo},     {StreamKind_MPEGAudio, SPL::ESKind_MPEGAudio},
    {StreamKind_AC3, SPL::ESKind_AC3},                 {StreamKind_AAC, SPL::ESKind_AAC},
    {StreamKind_AACLATM, SPL::ESKind_AACLATM},
    {StreamKind_Private1, SPL::ESKind_Private1},       {StreamKind_Private2, SPL::ESKind_Private2},
    {StreamKind_Padding, SPL::ESKind_Padding},         {StreamKind_MPEG4Visual, SPL::ESKind_MPEG4Visual},
    {StreamKind_H264, SPL::ESKind_H264},               {StreamKind_AES3, SPL::ESKind_AES3},
    {StreamKind_Subtitles, SPL::ESKind_DVBSubtitle},   {StreamKind_VC1, SPL::ESKind_VC1},
    {StreamKind_UnknownSubStream, SPL::ESKind_UnknownSubStream},
};

SPL::DetectionRules MakeRules() {
  SPL::DetectionRules rules;
  rules.ac3SubStreamLast = 0x87;
  rules.lpcmSubStreamLast = 0xAF;
  rules.unknownSubStreamEndsDetection = true;
  rules.lpcmAgreeingHeaders = 2;
  rules.subPictureAtUnitStart = true;
  rules.streamForPadding = false;
  rules.streamForSubtitles = false;
  rules.streamForSubPictures = false;
  rules.streamForAES3 = false;
  // As an elementary stream's: pictures before the first parameter sets of
  // a cut capture are indexed with their own types and offsets.
  rules.primeH264FromProbe = true;
  // The index reads no slice.
  rules.passOverMpegVideoSlices = true;
  // A picture whose coding type was damaged is still one a decoder shows.
  rules.announceUnreadableMpegPictures = true;
  return rules;
}

SPL_TS::TSOptions MakeTSOptions() {
  SPL_TS::TSOptions options;
  options.streamTypes = SPL_TS::E_StreamTypeSet::Indexer;
  options.pmtGraceSections = kPMTGraceSections;
  options.pmtPIDRange = true;
  options.checkPMTCRC = true;
  options.detection = MakeRules();
  options.checkPESHeaderFields = kCheckPESHeaderFields;
  // H.264 in MPEG-4 systems SL packets is indexed through its ES descriptor.
  options.mpeg4SystemsStreams = true;
  return options;
}

}  // namespace

SPL::E_ESKind ToESKind(E_StreamKind kind) {
  for (const KindPair& pair : kKinds)
    if (pair.index == kind) return pair.library;
  return SPL::ESKind_None;
}

E_StreamKind ToStreamKind(int32_t esKind) {
  for (const KindPair& pair : kKinds)
    if (pair.library == esKind) return pair.index;
  return StreamKind_None;
}

const SPL::DetectionRules& IndexDetectionRules() {
  static const SPL::DetectionRules rules = MakeRules();
  return rules;
}

const SPL_TS::TSOptions& IndexTSOptions() {
  static const SPL_TS::TSOptions options = MakeTSOptions();
  return options;
}

}  // namespace SPL_INDEX
