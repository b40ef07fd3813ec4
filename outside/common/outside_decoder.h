#pragma once
// The filter both outside decoders are: one input of compressed video, one
// output of YV12 or UYVY pictures (FORMAT_VideoInfo), libavcodec between.
// Pictures leave in display order, one sample each, with the times of the
// sample their own picture arrived in; preroll pictures are decoded and
// not delivered; end of stream drains every picture first; a flush drops
// everything under way. Samples arrive on the upstream's thread and are
// decoded and delivered on it.

#include <atomic>
#include <memory>
#include <span>

#include "outside/common/av_unit_decoder.h"
#include "outside/common/decoder_config.h"
#include "outside/common/decoder_pins.h"
#include "outside/common/picture_records.h"
#include "outside/common/picture_writer.h"
#include "outside/common/stream_headers.h"
#include "platform/dshow/filter.h"
#include "platform/dshow/registration.h"

namespace outside {

// What sets the two decoders apart.
struct DecoderKind {
  const CLSID* clsid;
  const char* name;
  bool h264;
  std::span<const GUID> subtypes;  // accepted with MEDIATYPE_Video
  const GUID* recordParam;         // the per-picture record's parameter
  std::span<const GUID> settings;  // parameters callers store
  // The decoder's per-picture records, made for each new filter.
  std::unique_ptr<PictureRecords> (*makeRecords)();
  bool exportSideData;  // the records read libavcodec's vectors and QP
};

// Queried and held by the programs' codec views, never called: an
// interface with nothing beyond IUnknown.
struct IDecoderViewLink : public IUnknown {
  static constexpr IID iid = MakeGuid("{08B81CB2-3380-4994-A4F3-F0B6E99747F4}");
};

// What both decoders deliver, as registered for graph building.
extern const AMOVIESETUP_MEDIATYPE kDecoderOutputSetupTypes[2];

class COutsideDecoder : public CBaseFilter, public IDecoderViewLink {
 public:
  HRESULT QueryInterface(REFIID riid, void** ppv) override { return GetOwner()->QueryInterface(riid, ppv); }
  ULONG AddRef() override { return GetOwner()->AddRef(); }
  ULONG Release() override { return GetOwner()->Release(); }
  HRESULT NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

  COutsideDecoder(const DecoderKind& kind, IUnknown* outer, HRESULT* phr);
  ~COutsideDecoder() override;
  // A new decoder of `kind` for a class factory; null (E_OUTOFMEMORY) when
  // memory ran out.
  static CUnknown* Create(const DecoderKind& kind, IUnknown* outer, HRESULT* phr);

  int GetPinCount() override { return 2; }
  CBasePin* GetPin(int n) override;
  HRESULT Stop() override;

  CDecoderInputPin* Input() { return &input_; }
  CDecoderOutputPin* Output() { return &output_; }
  // The record of the picture being (or last) delivered, built when first
  // asked; null before the first picture or without records.
  const void* CurrentRecord();
  // libavcodec's errors since the input connected.
  uint32_t DecodingErrors() const { return errors_.load(); }

  // --- for the pins ---
  HRESULT CheckInputType(const CMediaType& mt);
  HRESULT StartStream(const CMediaType& mt);
  void EndStreamSetup();
  HRESULT Decode(IMediaSample* sample);
  HRESULT EndOfStream();
  HRESULT BeginFlush();
  HRESULT EndFlush();
  HRESULT NewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double rate);
  HRESULT CheckOutputType(const CMediaType& mt);
  HRESULT GetOutputType(int position, CMediaType* mt);
  void OutputTypeChosen(const CMediaType& mt);

 private:
  void DeliverPicture(const AVFrame& picture, const UnitStamp& stamp);
  // Follows a picture whose size differs from the output's.
  void FollowPictureSize(const AVFrame& picture);
  bool MakeOutputType(const PictureLayout& layout, CMediaType* mt) const;
  // Out of memory while decoding: the stream ends with an error.
  HRESULT Abort();

  const DecoderKind& kind_;
  CCritSec filterLock_;
  CCritSec receiveLock_;  // the streaming thread's: decoder, writer, layout
  CDecoderInputPin input_;
  CDecoderOutputPin output_;
  AvUnitDecoder decoder_;
  PictureWriter writer_;
  StreamHeaders headers_;
  PictureLayout layout_;
  bool typeChanged_ = false;    // the next sample carries the new type
  HRESULT deliverResult_ = S_OK;  // the first refusal from downstream
  std::vector<uint8_t> startCodes_;
  std::atomic<uint32_t> errors_{0};
  // The records: the streaming thread names each picture under it, callers
  // of GetValue build the record under it.
  CCritSec recordsLock_;
  std::unique_ptr<PictureRecords> records_;
  COutsideDecoderConfig config_;
};

}  // namespace outside
