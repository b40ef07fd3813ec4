#pragma once
// The kinds of syntax element: one per element class, used by the shell's
// show/hide/open/close commands and filters.

#include <cstdint>

#include "platform/gui/colorref.h"

enum ElementKind : int32_t {
  kKindNone = 0,
  kKindTSPacket = 1,
  kKindPSPesPacket = 2,
  kKindPSPackHeader = 3,
  kKindAESFrame = 4,
  kKindVESSeqHdr = 5,
  kKindH264SEI = 6,
  kKindH264Slice = 7,
  kKindH264PictParSet = 8,
  kKindH264SeqParSet = 9,
  kKindAC3Frame = 10,
  kKindTSTablePMT = 11,
  kKindVC1EntryPoint = 12,
  kKindMPEG4GOV = 13,
  kKindTSTablePAT = 14,
  kKindSSPacket = 15,
  kKindSSPack = 16,
  kKindAACFrame = 17,
  kKindH264AccessUD = 18,
  kKindMPEG4VidObj = 19,
  kKindMPEG4VidObjLayer = 20,
  kKindMPEG4VidObjPlane = 21,
  kKindMPEG4UserData = 22,
  kKindMPEG4VisObj = 23,
  kKindMPEG4VisObjSeq = 24,
  kKindVC1PictureLayer = 25,
  kKindVC1SequenceLayer = 26,
  kKindVESSeqExt = 27,
  kKindVESGop = 28,
  kKindVESSeqDisplayExt = 29,
  kKindVESPictureHdr = 30,
  kKindVESPictureCodingExt = 31,
  kKindLPCMFrame = 32,
  kKindSUBPicture = 33,
  kKindVESUserData = 34,
  kKindSysHeader = 35,
  kKindH264Filler = 36,
};

constexpr int32_t kElementKindCount = 36;

// Title colours of the element kinds whose colour does not depend on the
// unit (pictures and slices are coloured by their coding type).
namespace element_colour {
constexpr COLORREF kOffset = 0x000000;
constexpr COLORREF kTransport = 0x808040;     // TS packet, PAT, PMT and their fields
constexpr COLORREF kPesTitle = 0xB4B4B4;
constexpr COLORREF kPesFields = 0x286400;
constexpr COLORREF kPsPack = 0x3C91BE;
constexpr COLORREF kSystemHeader = 0x3C91E6;
constexpr COLORREF kMpeg1System = 0x286400;   // MPEG-1 system packet and pack
constexpr COLORREF kAudio = 0xC83CC8;         // MPEG audio, AC-3, AAC, LPCM
constexpr COLORREF kSubPicture = 0x0000FA;
constexpr COLORREF kVesHeader = 0xC80000;     // sequence header/extensions, GOP, user data
constexpr COLORREF kVesPictureCodingExt = 0xB46464;
constexpr COLORREF kH264Misc = 0x00C8C8;      // SEI, access unit delimiter, filler
constexpr COLORREF kH264Pps = 0x0000FF;
constexpr COLORREF kH264Sps = 0x568442;
constexpr COLORREF kMpeg4Header = 0xC89696;   // VO, VOL, visual object, VOS
constexpr COLORREF kMpeg4UserData = 0x329696;
constexpr COLORREF kMpeg4Gov = 0xFF3232;
constexpr COLORREF kVc1Header = 0x9696FF;     // entry point, sequence layer
}  // namespace element_colour
