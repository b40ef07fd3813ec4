/*
 * Defines the plain data passed between filters, pins, allocators and samples. A media type names
 * its format by GUID and points to a separate format block, while samples and allocators describe
 * buffers by size, flags and times. Flag and capability constants sit beside the records or calls
 * that use them. Members have defaults, but the records manage no memory, so ownership of what
 * they point to rests with the code that passes them on.
 */
#pragma once
// Structures, enumerations and constants the media graph exchanges. Records
// that hold pointers take their natural 64-bit size; the format blocks
// (VIDEOINFOHEADER and friends) keep the byte layout stored in files and
// exchanged as opaque format bytes, which the asserts below pin down.

#include <cstddef>
#include <cstdint>

#include "platform/com/guid.h"
#include "platform/com/hresult.h"
#include "platform/com/reference_time.h"

struct IUnknown;

using WORD = uint16_t;
using LONGLONG = int64_t;

// ---- format blocks -------------------------------------------------------

struct RECT {
  LONG left = 0, top = 0, right = 0, bottom = 0;
};

struct BITMAPINFOHEADER {
  DWORD biSize = 0;
  LONG biWidth = 0;
  LONG biHeight = 0;
  WORD biPlanes = 0;
  WORD biBitCount = 0;
  DWORD biCompression = 0;
  DWORD biSizeImage = 0;
  LONG biXPelsPerMeter = 0;
  LONG biYPelsPerMeter = 0;
  DWORD biClrUsed = 0;
  DWORD biClrImportant = 0;
};

struct VIDEOINFOHEADER {
  RECT rcSource;
  RECT rcTarget;
  DWORD dwBitRate = 0;
  DWORD dwBitErrorRate = 0;
  // Duration of one frame in 100 ns units: 400000 is 40 ms, or 25 frames per second.
  REFERENCE_TIME AvgTimePerFrame = 0;
  BITMAPINFOHEADER bmiHeader;
};

// Matches VIDEOINFOHEADER for the first 48 bytes, then puts six DWORDs before the bitmap header.
// That moves bmiHeader from offset 48 to 72, so code must know which of the two it holds before
// reading it.
struct VIDEOINFOHEADER2 {
  RECT rcSource;
  RECT rcTarget;
  DWORD dwBitRate = 0;
  DWORD dwBitErrorRate = 0;
  REFERENCE_TIME AvgTimePerFrame = 0;
  DWORD dwInterlaceFlags = 0;
  DWORD dwCopyProtectFlags = 0;
  DWORD dwPictAspectRatioX = 0;
  DWORD dwPictAspectRatioY = 0;
  DWORD dwControlFlags = 0;
  DWORD dwReserved2 = 0;
  BITMAPINFOHEADER bmiHeader;
};

struct MPEG2VIDEOINFO {
  VIDEOINFOHEADER2 hdr;
  DWORD dwStartTimeCode = 0;
  DWORD cbSequenceHeader = 0;
  DWORD dwProfile = 0;
  DWORD dwLevel = 0;
  DWORD dwFlags = 0;
  // Declared with one element, but the real length is cbSequenceHeader. The bytes start at offset
  // 132, not at sizeof, which is 136: a 20-byte header ends at 152.
  DWORD dwSequenceHeader[1] = {0};  // cbSequenceHeader bytes start here
};

#pragma pack(push, 1)
// Packed because the fields add up to 18 bytes, and natural alignment would round the size up to
// 20. Extra format bytes counted by cbSize would then start in the wrong place.
struct WAVEFORMATEX {
  WORD wFormatTag = 0;
  WORD nChannels = 0;
  DWORD nSamplesPerSec = 0;
  DWORD nAvgBytesPerSec = 0;
  WORD nBlockAlign = 0;
  WORD wBitsPerSample = 0;
  WORD cbSize = 0;
};
#pragma pack(pop)

static_assert(sizeof(RECT) == 16);
static_assert(sizeof(BITMAPINFOHEADER) == 40);
// Two 16-byte rectangles and two DWORDs put the frame time at 40; its 8 bytes put the bitmap
// header at 48, and that header's 40 bytes make 88.
static_assert(sizeof(VIDEOINFOHEADER) == 88);
static_assert(offsetof(VIDEOINFOHEADER, AvgTimePerFrame) == 40);
static_assert(offsetof(VIDEOINFOHEADER, bmiHeader) == 48);
static_assert(sizeof(VIDEOINFOHEADER2) == 112);
static_assert(offsetof(VIDEOINFOHEADER2, dwInterlaceFlags) == 48);
static_assert(offsetof(VIDEOINFOHEADER2, dwCopyProtectFlags) == 52);
static_assert(offsetof(VIDEOINFOHEADER2, dwPictAspectRatioX) == 56);
static_assert(offsetof(VIDEOINFOHEADER2, dwPictAspectRatioY) == 60);
static_assert(offsetof(VIDEOINFOHEADER2, bmiHeader) == 72);
// 112 for the embedded header, five DWORDs up to offset 132, and the one-element array make 136.
static_assert(sizeof(MPEG2VIDEOINFO) == 136);
static_assert(offsetof(MPEG2VIDEOINFO, cbSequenceHeader) == 116);
static_assert(offsetof(MPEG2VIDEOINFO, dwSequenceHeader) == 132);
static_assert(sizeof(WAVEFORMATEX) == 18);
static_assert(offsetof(WAVEFORMATEX, cbSize) == 16);

constexpr DWORD BI_RGB = 0;
constexpr DWORD BI_BITFIELDS = 3;

// dwInterlaceFlags of VIDEOINFOHEADER2.
constexpr DWORD AMINTERLACE_IsInterlaced = 0x1;
constexpr DWORD AMINTERLACE_DisplayModeBobOrWeave = 0x80;
// Both bits together, 0x81. Test for one property with its own bit, not by comparing the whole
// value.
constexpr DWORD AMINTERLACE_INTERLACED_BOB_OR_WEAVE = AMINTERLACE_IsInterlaced | AMINTERLACE_DisplayModeBobOrWeave;
// IMediaSample2 type-specific flag: field 1 is displayed first.
constexpr DWORD AM_VIDEO_FLAG_FIELD1FIRST = 4;

// ---- media types, allocators, samples -------------------------------------

struct AM_MEDIA_TYPE {
  GUID majortype;
  GUID subtype;
  BOOL bFixedSizeSamples = 0;
  BOOL bTemporalCompression = 0;
  ULONG lSampleSize = 0;
  // Tells which structure pbFormat points to; check it and cbFormat before casting.
  GUID formattype;
  // Copying this structure copies pUnk and pbFormat as bare pointers, with no added reference and
  // no duplicated block. Two copies must not both release them.
  IUnknown* pUnk = nullptr;
  ULONG cbFormat = 0;
  BYTE* pbFormat = nullptr;
};

struct ALLOCATOR_PROPERTIES {
  LONG cBuffers = 0;
  LONG cbBuffer = 0;
  LONG cbAlign = 0;
  // Bytes reserved in front of each buffer, in addition to cbBuffer.
  LONG cbPrefix = 0;
};
static_assert(sizeof(ALLOCATOR_PROPERTIES) == 16);

struct AM_SAMPLE2_PROPERTIES {
  DWORD cbData = 0;
  DWORD dwTypeSpecificFlags = 0;
  DWORD dwSampleFlags = 0;
  // Bytes of valid data, whereas cbBuffer below is the capacity of the buffer.
  LONG lActual = 0;
  // Meaningful only with AM_SAMPLE_TIMEVALID set, as tStop is only with AM_SAMPLE_STOPVALID. A
  // sample carrying both times has 0x110 in its flags.
  REFERENCE_TIME tStart = 0;
  REFERENCE_TIME tStop = 0;
  DWORD dwStreamId = 0;
  AM_MEDIA_TYPE* pMediaType = nullptr;
  BYTE* pbBuffer = nullptr;
  LONG cbBuffer = 0;
};

// dwSampleFlags of AM_SAMPLE2_PROPERTIES.
constexpr DWORD AM_SAMPLE_SPLICEPOINT = 0x1;
constexpr DWORD AM_SAMPLE_PREROLL = 0x2;
constexpr DWORD AM_SAMPLE_DATADISCONTINUITY = 0x4;
constexpr DWORD AM_SAMPLE_TYPECHANGED = 0x8;
constexpr DWORD AM_SAMPLE_TIMEVALID = 0x10;
constexpr DWORD AM_SAMPLE_STOPVALID = 0x100;

// Flags of IMemAllocator::GetBuffer.
constexpr DWORD AM_GBF_PREVFRAMESKIPPED = 1;
constexpr DWORD AM_GBF_NOTASYNCPOINT = 2;
// Makes GetBuffer fail at once when no buffer is free, instead of blocking.
constexpr DWORD AM_GBF_NOWAIT = 4;

// ---- states, pins, filters -----------------------------------------------

enum FILTER_STATE : int32_t { State_Stopped = 0, State_Paused = 1, State_Running = 2 };
enum PIN_DIRECTION : int32_t { PINDIR_INPUT = 0, PINDIR_OUTPUT = 1 };

// Counts UTF-16 units including the terminating zero, so a name holds at most 127.
constexpr int MAX_FILTER_NAME = 128;
constexpr int MAX_PIN_NAME = 128;

struct IBaseFilter;
struct IFilterGraph;

struct FILTER_INFO {
  char16_t achName[MAX_FILTER_NAME] = {};
  IFilterGraph* pGraph = nullptr;  // referenced; the caller releases it
};

struct PIN_INFO {
  IBaseFilter* pFilter = nullptr;  // referenced; the caller releases it
  PIN_DIRECTION dir = PINDIR_INPUT;
  char16_t achName[MAX_PIN_NAME] = {};
};

enum QualityMessageType : int32_t { Famine = 0, Flood = 1 };

struct Quality {
  QualityMessageType Type = Famine;
  LONG Proportion = 1000;  // per mille of the full rate
  // Positive when samples arrive late, in 100 ns units.
  REFERENCE_TIME Late = 0;
  REFERENCE_TIME TimeStamp = 0;
};

struct CAUUID {
  ULONG cElems = 0;
  GUID* pElems = nullptr;  // CoTaskMemAlloc'd
};

// ---- seeking -------------------------------------------------------------

enum AM_SEEKING_SEEKING_FLAGS : DWORD {
  AM_SEEKING_NoPositioning = 0,
  AM_SEEKING_AbsolutePositioning = 1,
  AM_SEEKING_RelativePositioning = 2,
  AM_SEEKING_IncrementalPositioning = 3,
  // The low two bits hold one value from 0 to 3, not separate flags, so mask first and then
  // compare. Relative with ReturnTime is 2 | 8 = 10, and 10 & 3 gives 2 again. Testing bit 1 alone
  // would also match Incremental.
  AM_SEEKING_PositioningBitsMask = 3,
  AM_SEEKING_SeekToKeyFrame = 4,
  AM_SEEKING_ReturnTime = 8,
};

enum AM_SEEKING_SEEKING_CAPABILITIES : DWORD {
  AM_SEEKING_CanSeekAbsolute = 0x1,
  AM_SEEKING_CanSeekForwards = 0x2,
  AM_SEEKING_CanSeekBackwards = 0x4,
  AM_SEEKING_CanGetCurrentPos = 0x8,
  AM_SEEKING_CanGetStopPos = 0x10,
  AM_SEEKING_CanGetDuration = 0x20,
};
// The six bits above combined: 0x1 + 0x2 + 0x4 + 0x8 + 0x10 + 0x20 = 0x3F.
constexpr DWORD AM_SEEKING_AllCapabilities = 0x3F;

// ---- flow control, graph configuration, merits, events --------------------

constexpr DWORD AM_PIN_FLOW_CONTROL_BLOCK = 1;
constexpr DWORD AM_GRAPH_CONFIG_RECONNECT_CACHE_REMOVED_FILTERS = 2;

// Merits compare as numbers. Automatic graph building considers only filters ranked above this
// value, and tries higher ones first.
constexpr DWORD MERIT_DO_NOT_USE = 0x200000;
constexpr DWORD MERIT_NORMAL = 0x600000;
constexpr DWORD MERIT_PREFERRED = 0x800000;

constexpr LONG EC_COMPLETE = 0x01;
constexpr LONG EC_ERRORABORT = 0x03;
constexpr LONG EC_GRAPH_CHANGED = 0x50;

using LONG_PTR = intptr_t;
using OAEVENT = intptr_t;
using OAFilterState = LONG;
