/*
 * Runs a decoder filter from compressed sample to delivered picture. Connecting the input reads
 * the stream headers, opens the decoder and sets layout_, from which the output types follow.
 * Decode then stamps each sample and feeds it in, and finished pictures come back through
 * DeliverPicture within the same call. A delivery result other than S_OK stays in deliverResult_
 * and stops further work until a stop or the end of a flush. receiveLock_ guards decoding and
 * layout, recordsLock_ the records; where both are needed, receiveLock_ is taken first.
 */
#include "outside/common/outside_decoder.h"

#include <algorithm>
#include <iterator>
#include <new>

extern "C" {
#include <libavutil/frame.h>
}

#include "outside/common/outside_media_types.h"
#include "platform/dshow/errors.h"
#include "platform/dshow/guids.h"

namespace outside {
namespace {

// Rounds odd sizes up, as the chroma of both output formats has half the width: 719 becomes 720,
// and 720 stays.
int EvenUp(int n) { return n + (n & 1); }

bool IsMpeg1(const CMediaType& mt, const StreamHeaders& headers) {
  // MPEG-1 has no sequence extension; a type without headers goes by subtype.
  static constexpr GUID kMpeg1Payload = MEDIASUBTYPE_MPEG1Payload;
  static constexpr GUID kMpeg1Packet = MakeGuid("{E436EB80-524F-11CE-9F53-0020AF0BA770}");
  const auto& u = headers.units;
  // The offset is added to i, not taken from the size, because the unsigned size of headers
  // shorter than three bytes would wrap round.
  for (size_t i = 0; i + 3 < u.size(); ++i)
    if (u[i] == 0 && u[i + 1] == 0 && u[i + 2] == 1 && u[i + 3] == 0xB5) return false;
  if (!u.empty()) return true;
  return mt.subtype == kMpeg1Payload || mt.subtype == kMpeg1Packet ||
         std::find(std::begin(kMpeg1AviSubtypes), std::end(kMpeg1AviSubtypes), mt.subtype) !=
             std::end(kMpeg1AviSubtypes);
}

// The VfW form of a type is what an AVI splitter offers, and AVI files
// time their frames in decoding order.
bool TimesInDecodingOrder(const CMediaType& mt) { return mt.formattype == FORMAT_VideoInfo; }

}  // namespace

const AMOVIESETUP_MEDIATYPE kDecoderOutputSetupTypes[2] = {
    {&MEDIATYPE_Video, &MEDIASUBTYPE_YV12},
    {&MEDIATYPE_Video, &MEDIASUBTYPE_UYVY},
};

COutsideDecoder::COutsideDecoder(const DecoderKind& kind, IUnknown* outer, HRESULT* phr)
    : CBaseFilter(kind.name, outer, &filterLock_, *kind.clsid),
      kind_(kind),
      input_(this, &filterLock_, phr),
      output_(this, &filterLock_, phr),
      records_(kind.makeRecords ? kind.makeRecords() : nullptr),
      config_(GetOwner(), kind.clsid, kind.settings, *kind.recordParam, &errors_, [this] { return CurrentRecord(); }) {
  if (records_) {
    decoder_.SetExportSideData(kind.exportSideData);
    // Runs inside decoder_.Decode or Drain, before the unit's picture comes out, so the records
    // have the unit by the time NextPicture asks about that picture.
    decoder_.SetUnitObserver([this](int64_t serial, std::span<const uint8_t> unit) {
      CAutoLock lock(&recordsLock_);
      records_->KeepUnit(serial, unit);
    });
  }
}

// Takes recordsLock_ and not receiveLock_, which a decoding thread holds throughout a delivery; a
// caller asking for the record meanwhile would wait for the sink.
const void* COutsideDecoder::CurrentRecord() {
  if (!records_) return nullptr;
  CAutoLock lock(&recordsLock_);
  return records_->Record();
}

HRESULT COutsideDecoder::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
  // Both ids get the same pointer. Its reference counting is forwarded to the filter's owner, so
  // config_ can be a plain member.
  if (riid == IID_IModuleConfig || riid == IID_IPersistStream)
    return GetInterface(static_cast<IModuleConfig*>(&config_), ppv);
  if (riid == IDecoderViewLink::iid) return GetInterface(static_cast<IDecoderViewLink*>(this), ppv);
  return CBaseFilter::NonDelegatingQueryInterface(riid, ppv);
}

COutsideDecoder::~COutsideDecoder() = default;

CUnknown* COutsideDecoder::Create(const DecoderKind& kind, IUnknown* outer, HRESULT* phr) {
  auto* filter = new (std::nothrow) COutsideDecoder(kind, outer, phr);
  if (!filter && phr) *phr = E_OUTOFMEMORY;
  return filter;
}

CBasePin* COutsideDecoder::GetPin(int n) {
  if (n == 0) return &input_;
  if (n == 1) return &output_;
  return nullptr;
}

HRESULT COutsideDecoder::Stop() {
  // Stopped before receiveLock_ is taken: a Decode waiting for a picture buffer holds that lock,
  // and it is the stopping of the output pin that ends its wait.
  HRESULT hr = CBaseFilter::Stop();
  // The pins are inactive now, so a delivery under way has returned.
  CAutoLock lock(&receiveLock_);
  decoder_.Flush();
  deliverResult_ = S_OK;
  return hr;
}

HRESULT COutsideDecoder::CheckInputType(const CMediaType& mt) {
  if (mt.majortype != MEDIATYPE_Video) return VFW_E_TYPE_NOT_ACCEPTED;
  if (std::find(kind_.subtypes.begin(), kind_.subtypes.end(), mt.subtype) == kind_.subtypes.end())
    return VFW_E_TYPE_NOT_ACCEPTED;
  // Parsed into a local, so that trying a type leaves the headers of the current connection alone.
  StreamHeaders headers;
  return ReadStreamHeaders(mt, kind_.h264, &headers) ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT COutsideDecoder::StartStream(const CMediaType& mt) {
  CAutoLock lock(&receiveLock_);
  if (!ReadStreamHeaders(mt, kind_.h264, &headers_)) return VFW_E_TYPE_NOT_ACCEPTED;
  const VideoCodec codec = kind_.h264 ? VideoCodec::H264 : IsMpeg1(mt, headers_) ? VideoCodec::Mpeg1 : VideoCodec::Mpeg2;
  if (records_) {
    CAutoLock recordsLock(&recordsLock_);
    records_->Restart(headers_.units);
  }
  // No AVI splitter reads H.264 slice types: its samples keep their chunks'
  // slots, where MPEG-1/2 ones may carry their pictures' display times.
  decoder_.SetTimesInDecodingOrder(TimesInDecodingOrder(mt), kind_.h264);
  if (!decoder_.Open(codec, headers_.units)) return E_FAIL;
  // Set before the output connects, as CheckOutputType compares sizes with it. The UYVY choice
  // here is a first guess from the chroma format, replaced in OutputTypeChosen.
  layout_ = {EvenUp(headers_.width), EvenUp(headers_.height), headers_.chromaFormat == 2};
  errors_ = 0;
  return S_OK;
}

void COutsideDecoder::EndStreamSetup() {
  CAutoLock lock(&receiveLock_);
  decoder_.Close();
}

HRESULT COutsideDecoder::GetOutputType(int position, CMediaType* mt) {
  if (!input_.IsConnected()) return VFW_E_NOT_CONNECTED;
  if (position < 0) return E_INVALIDARG;
  if (position > 1) return VFW_S_NO_MORE_ITEMS;
  // 4:2:2 pictures keep their chroma rows in UYVY; others are 4:2:0 first.
  const bool uyvyFirst = headers_.chromaFormat == 2;
  // For 4:2:0, uyvyFirst is false: position 0 gives true == false, so YV12, and position 1 gives
  // false == false, so UYVY. For 4:2:2 the two swap places.
  PictureLayout layout{EvenUp(headers_.width), EvenUp(headers_.height), (position == 0) == uyvyFirst};
  return MakeOutputType(layout, mt) ? S_OK : E_OUTOFMEMORY;
}

bool COutsideDecoder::MakeOutputType(const PictureLayout& layout, CMediaType* mt) const {
  mt->InitMediaType();
  mt->majortype = MEDIATYPE_Video;
  mt->subtype = layout.uyvy ? MEDIASUBTYPE_UYVY : MEDIASUBTYPE_YV12;
  mt->formattype = FORMAT_VideoInfo;
  mt->bFixedSizeSamples = TRUE;
  mt->bTemporalCompression = FALSE;
  mt->lSampleSize = ULONG(PictureBytes(layout));
  auto* info = reinterpret_cast<VIDEOINFOHEADER*>(mt->AllocFormatBuffer(sizeof(VIDEOINFOHEADER)));
  if (!info) return false;
  *info = VIDEOINFOHEADER{};
  info->rcSource = {0, 0, layout.width, layout.height};
  info->rcTarget = info->rcSource;
  info->AvgTimePerFrame = headers_.frameDuration;
  BITMAPINFOHEADER& bmi = info->bmiHeader;
  bmi.biSize = sizeof(BITMAPINFOHEADER);
  bmi.biWidth = layout.width;
  bmi.biHeight = layout.height;
  bmi.biPlanes = 1;
  bmi.biBitCount = layout.uyvy ? 16 : 12;
  bmi.biCompression = layout.uyvy ? MakeFourcc("UYVY") : MakeFourcc("YV12");
  bmi.biSizeImage = DWORD(mt->lSampleSize);
  // Frame durations count 100 ns units. A 720x576 YV12 picture has 622080 bytes; at 400000 units a
  // frame that makes 622080 * 8 * 25 = 124416000 bits per second. A duration of zero leaves the
  // rate at 0, and large rates stop at the field's 32-bit limit.
  if (headers_.frameDuration > 0)
    info->dwBitRate = DWORD(std::min<int64_t>(int64_t(bmi.biSizeImage) * 8 * 10'000'000 / headers_.frameDuration,
                                              int64_t(UINT32_MAX)));
  return true;
}

HRESULT COutsideDecoder::CheckOutputType(const CMediaType& mt) {
  if (!input_.IsConnected()) return VFW_E_NOT_CONNECTED;
  if (mt.majortype != MEDIATYPE_Video || mt.formattype != FORMAT_VideoInfo) return VFW_E_TYPE_NOT_ACCEPTED;
  if (mt.subtype != MEDIASUBTYPE_YV12 && mt.subtype != MEDIASUBTYPE_UYVY) return VFW_E_TYPE_NOT_ACCEPTED;
  if (!mt.pbFormat || mt.cbFormat < sizeof(VIDEOINFOHEADER)) return VFW_E_TYPE_NOT_ACCEPTED;
  const auto* info = reinterpret_cast<const VIDEOINFOHEADER*>(mt.pbFormat);
  // The sign of the height gives the row direction and not the size, so it is dropped for the
  // comparison.
  const LONG height = info->bmiHeader.biHeight < 0 ? -info->bmiHeader.biHeight : info->bmiHeader.biHeight;
  CAutoLock lock(&receiveLock_);
  return info->bmiHeader.biWidth == layout_.width && height == layout_.height ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

void COutsideDecoder::OutputTypeChosen(const CMediaType& mt) {
  CAutoLock lock(&receiveLock_);
  layout_.uyvy = mt.subtype == MEDIASUBTYPE_UYVY;
}

HRESULT COutsideDecoder::Decode(IMediaSample* sample) {
  CAutoLock lock(&receiveLock_);
  // Asked again under the lock: a sample that passed the pin's check just
  // before a stop or a flush would otherwise go into the decoder after it
  // was emptied, and its bytes and time would lead the next run.
  const HRESULT streaming = input_.CheckStreaming();
  if (streaming != S_OK) return streaming;
  // A result left by an earlier picture goes back upstream at once, without decoding the sample.
  if (deliverResult_ != S_OK) return deliverResult_;
  BYTE* data = nullptr;
  if (FAILED(sample->GetPointer(&data))) return E_POINTER;
  const LONG length = sample->GetActualDataLength();
  std::span<const uint8_t> bytes(data, length > 0 ? size_t(length) : 0);
  // The sample's buffer after its data, which the parse may read from.
  const LONG capacity = sample->GetSize();
  // With 4000 bytes of data in a 4096-byte buffer, room is 96. A buffer with nothing after its
  // data gives 0, and the decoder then parses a padded copy.
  size_t room = capacity > LONG(bytes.size()) ? size_t(capacity) - bytes.size() : 0;
  if (headers_.nalLengthSize) {
    if (!LengthPrefixedToStartCodes(bytes, headers_.nalLengthSize, &startCodes_)) {
      // A damaged sample: count it and keep what could be read.
      errors_ = errors_ + 1;
    }
    bytes = startCodes_;
    // The bytes now lie in startCodes_, so the room measured in the sample's buffer no longer
    // applies.
    room = 0;
  }
  UnitStamp stamp;
  REFERENCE_TIME start = 0, stop = 0;
  const HRESULT timed = sample->GetTime(&start, &stop);
  // With VFW_S_NO_STOP_TIME the start is valid and the stop is not, so hasStop is set for S_OK
  // alone.
  if (timed == S_OK || timed == VFW_S_NO_STOP_TIME) {
    stamp.hasStart = true;
    stamp.start = start;
    stamp.hasStop = timed == S_OK;
    stamp.stop = stop;
  }
  stamp.preroll = sample->IsPreroll() == S_OK;
  stamp.discontinuity = sample->IsDiscontinuity() == S_OK;
  // The sink may run several times or not at all during this call, since the decoder holds
  // pictures back for reordering. It returns nothing, so delivery failures come out through
  // deliverResult_.
  const bool decoded =
      decoder_.Decode(bytes, stamp, [this](const AVFrame& p, const UnitStamp& s) { DeliverPicture(p, s); }, room);
  errors_ = decoder_.ErrorCount();
  if (!decoded) return Abort();
  return deliverResult_;
}

HRESULT COutsideDecoder::EndOfStream() {
  CAutoLock lock(&receiveLock_);
  const HRESULT streaming = input_.CheckStreaming();
  if (streaming != S_OK) return streaming;
  // The pictures still held back must go out before downstream hears the end of the stream.
  const bool drained = decoder_.Drain([this](const AVFrame& p, const UnitStamp& s) { DeliverPicture(p, s); });
  errors_ = decoder_.ErrorCount();
  if (!drained) return Abort();
  return output_.IsConnected() ? output_.DeliverEndOfStream() : S_OK;
}

HRESULT COutsideDecoder::BeginFlush() {
  // Downstream first: a sink holding a picture lets our delivery return.
  HRESULT hr = output_.IsConnected() ? output_.DeliverBeginFlush() : S_OK;
  CAutoLock lock(&receiveLock_);
  decoder_.Flush();
  if (records_) {
    CAutoLock recordsLock(&recordsLock_);
    records_->DropUnits();
  }
  return hr;
}

HRESULT COutsideDecoder::EndFlush() {
  CAutoLock lock(&receiveLock_);
  // Cleared here and not in BeginFlush, so that a failure noted by a delivery the flush
  // interrupted does not outlast the flush.
  deliverResult_ = S_OK;
  return output_.IsConnected() ? output_.DeliverEndFlush() : S_OK;
}

HRESULT COutsideDecoder::NewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double rate) {
  CAutoLock lock(&receiveLock_);
  return output_.IsConnected() ? output_.DeliverNewSegment(tStart, tStop, rate) : S_OK;
}

// Ends the stream for good after memory ran out. The pin's error flag refuses later samples, and
// deliverResult_ makes the sink ignore pictures that the current decoder call still brings.
HRESULT COutsideDecoder::Abort() {
  input_.RaiseRunTimeError();
  // The graph hears why before downstream hears the end.
  NotifyEvent(EC_ERRORABORT, E_OUTOFMEMORY, 0);
  if (output_.IsConnected()) output_.DeliverEndOfStream();
  deliverResult_ = E_OUTOFMEMORY;
  return E_OUTOFMEMORY;
}

// Offers downstream a new type when the picture size changes in mid-stream. Sizes are compared
// after rounding to even, so a change from 720 to 719 columns renegotiates nothing. The caller has
// checked that the output is connected, so there is a peer to ask.
void COutsideDecoder::FollowPictureSize(const AVFrame& picture) {
  PictureLayout wanted{EvenUp(picture.width), EvenUp(picture.height), layout_.uyvy};
  if (wanted.width == layout_.width && wanted.height == layout_.height) return;
  // At this limit a UYVY picture takes 16384 * 16384 * 2 = 536870912 bytes, which still fits the
  // LONG sizes of the allocator. Larger pictures keep the old layout.
  if (wanted.width > 16384 || wanted.height > 16384) return;
  CMediaType mt;
  if (!MakeOutputType(wanted, &mt)) return;
  IPin* peer = output_.GetConnected();
  ComPtr<IPinConnection> dynamic;
  HRESULT accepted = SUCCEEDED(peer->QueryInterface(IID_IPinConnection, reinterpret_cast<void**>(dynamic.ReleaseAndGetAddressOf())))
                         ? dynamic->DynamicQueryAccept(&mt)
                         : peer->QueryAccept(&mt);
  // A refused size keeps the old type: pictures are scaled into it.
  if (accepted != S_OK || FAILED(output_.ChangeMediaType(mt))) return;
  layout_ = wanted;
  typeChanged_ = true;
}

void COutsideDecoder::DeliverPicture(const AVFrame& picture, const UnitStamp& stamp) {
  if (deliverResult_ != S_OK || !output_.IsConnected()) return;
  // These pictures were decoded because others may refer to them, but they are not shown. A start
  // of -400000 lies 40 ms before the segment and is dropped; a start of 0 is delivered.
  if (stamp.preroll || (stamp.hasStart && stamp.start < 0)) return;
  // Has to come before the buffer is fetched, since a larger size makes the allocator replace its
  // buffers.
  FollowPictureSize(picture);
  ComPtr<IMediaSample> out;
  HRESULT hr = output_.GetDeliveryBuffer(out.ReleaseAndGetAddressOf(), nullptr, nullptr, 0);
  if (hr == E_OUTOFMEMORY) {
    // No picture buffer: the stream ends with an error instead of stalling.
    Abort();
    return;
  }
  if (FAILED(hr)) {
    // Other failures, such as an allocator decommitted by a stop, are kept without an error event
    // and go back upstream from Decode.
    deliverResult_ = hr;
    return;
  }
  BYTE* dst = nullptr;
  out->GetPointer(&dst);
  if (!writer_.Write(picture, layout_, dst, size_t(out->GetSize()))) {
    errors_ = errors_ + 1;
    return;
  }
  out->SetActualDataLength(LONG(PictureBytes(layout_)));
  if (records_) {
    // From here until the next picture the record describes this one.
    CAutoLock lock(&recordsLock_);
    // Done after the picture was written and before it is delivered, so a sink can read the
    // matching record while it handles the sample. The lock is released before Deliver.
    records_->NextPicture(picture);
  }
  REFERENCE_TIME start = stamp.start, stop = stamp.stop;
  if (stamp.hasStart) out->SetTime(&start, stamp.hasStop ? &stop : nullptr);
  else out->SetTime(nullptr, nullptr);
  // An uncompressed picture needs no other to be shown, so each one is a sync point.
  out->SetSyncPoint(TRUE);
  out->SetPreroll(FALSE);
  out->SetDiscontinuity(stamp.discontinuity);
  // The first sample in the new size carries the type. The flag is cleared only here, so if that
  // picture fails earlier, the next one delivered carries it instead.
  if (typeChanged_) {
    CMediaType type(output_.CurrentMediaType());
    out->SetMediaType(&type);
    typeChanged_ = false;
  }
  hr = output_.Deliver(out.Get());
  // S_FALSE counts too: it is how downstream says that it wants no more samples.
  if (hr != S_OK) deliverResult_ = hr;
}

}  // namespace outside
