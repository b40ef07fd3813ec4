#include "outside/quellmar/quellmar_filter.h"

#include <algorithm>
#include <string>

#include "indexreader/mix_reader_if.h"
#include "platform/dshow/errors.h"
#include "spl/mpeg4/mpeg4_hdr_vid_obj_layer.h"
#include "spl/ps/ps_time_stamp.h"

namespace quellmar {
namespace {

// The pre-scan's bound: a multiplex's streams show within its first bytes.
constexpr int64_t kPrescanLimit = 10'000'000;

// "Video", "Video 2"…
std::u16string PinName(const char16_t* base, int n) {
  std::u16string name = base;
  if (n > 1) {
    name += u' ';
    for (char c : std::to_string(n)) name += static_cast<char16_t>(c);
  }
  return name;
}

}  // namespace

CQuellmarParams::CQuellmarParams(IUnknown* owner, tagQuellmarParams* params)
    : CModuleConfigImpl(&CLSID_Quellmar, 1, params, ModuleConfig::UnknownParamAnswer::InvalidArg), owner_(owner) {
  AddParam<VT_INT>(kParamContainer, "Container", &tagQuellmarParams::container, int32_t{0}, Flags{true, true});
}

CUnknown* CQuellmarFilter::CreateInstance(IUnknown* outer, HRESULT* phr) {
  return CreateReporting(phr, [outer](HRESULT* hr) { return new CQuellmarFilter(outer, hr); });
}

CQuellmarFilter::CQuellmarFilter(IUnknown* outer, HRESULT* phr)
    : CPullSplitterFilter("CQuellmarFilter", outer, CLSID_Quellmar),
      config_(GetOwner(), &params_),
      seeking_(this, &filterLock_) {
  input_ = std::make_unique<CQuellmarInputPin>(this, &filterLock_, phr);
}

CQuellmarFilter::~CQuellmarFilter() { TearDown(); }

HRESULT CQuellmarFilter::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
  if (riid == IID_IPersist || riid == IID_IPersistStream || riid == IID_IModuleConfig)
    return GetInterface(static_cast<IModuleConfig*>(&config_), ppv);
  if (riid == IQuellmarIndex::iid) return GetInterface(static_cast<IQuellmarIndex*>(this), ppv);
  if (riid == IQuellmarValue::iid) return GetInterface(static_cast<IQuellmarValue*>(this), ppv);
  return CBaseFilter::NonDelegatingQueryInterface(riid, ppv);
}

// ---- connection ---------------------------------------------------------------

size_t CQuellmarFilter::ReadAt(IAsyncReader* reader, int64_t offset, uint8_t* data, size_t size) {
  if (!reader || offset < 0 || offset >= fileLength_) return 0;
  const size_t n = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(size), fileLength_ - offset));
  const HRESULT hr = reader->SyncRead(offset, static_cast<LONG>(n), data);
  return hr == S_OK ? n : 0;
}

HRESULT CQuellmarFilter::CheckFile(IAsyncReader* reader) {
  LONGLONG total = 0, available = 0;
  if (FAILED(reader->Length(&total, &available))) return VFW_E_TYPE_NOT_ACCEPTED;
  fileLength_ = std::max<LONGLONG>(available, 0);
  std::vector<uint8_t> head(static_cast<size_t>(std::min<int64_t>(fileLength_, kProbeBytes)));
  if (head.empty() || ReadAt(reader, 0, head.data(), head.size()) != head.size()) return VFW_E_TYPE_NOT_ACCEPTED;
  probe_ = ProbeStream(head.data(), head.size());
  return probe_.hr == S_OK ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT CQuellmarFilter::CompleteInput(IAsyncReader* reader) {
  CAutoLock lock(&filterLock_);
  auto session = std::make_unique<DemuxSession>(probe_);
  auto read = [&](int64_t offset, uint8_t* data, size_t size) {
    return ReadAt(reader, offset, data, std::min(size, readSize_));
  };
  if (!session->Prescan(read, kPrescanLimit)) return VFW_E_TYPE_NOT_ACCEPTED;
  std::vector<std::unique_ptr<outside::CPullOutputPin>> pins;
  int videos = 0, audios = 0;
  for (const OutputStream& out : session->Outputs()) {
    CMediaType type;
    HRESULT hr;
    const bool video = out.stream.cls == StreamClass::Video;
    if (video) {
      outside::VideoStreamFacts facts;
      facts.codec = *out.stream.video;
      facts.width = out.width;
      facts.height = out.height;
      facts.avgTimePerFrame = out.avgTimePerFrame ? out.avgTimePerFrame : probe_.framePeriod;
      facts.headers = out.headers;
      hr = outside::MakeVideoMediaType(facts, &type);
    } else {
      outside::AudioStreamFacts facts;
      facts.codec = out.stream.audio;
      hr = outside::MakeAudioMediaType(facts, &type);
    }
    if (FAILED(hr)) return hr;
    const std::u16string name = video ? PinName(u"Video", ++videos) : PinName(u"Audio", ++audios);
    hr = S_OK;
    pins.push_back(std::make_unique<CQuellmarOutputPin>(this, &filterLock_, &hr, name.c_str(), type, video));
    if (FAILED(hr)) return hr;
  }
  firstPts_ = session->Outputs().front().firstPts;
  elementary_.reset();
  stampedClock_.reset();
  interpolated_.reset();
  const OutputStream& video = session->Outputs().front();
  if (probe_.container == Container::Elementary) {
    elementary_ =
        std::make_unique<ElementaryTimes>(*video.stream.video, probe_.picturePeriod, probe_.vopTimeResolution);
  } else if (video.stream.video) {
    if (video.stream.video == outside::VideoCodec::Mpeg1 || video.stream.video == outside::VideoCodec::Mpeg2)
      interpolated_ = InterpolatedTimes::ForHeaders(video.headers);
    if (!interpolated_) {
      const HeaderClock headers = ReadHeaderClock(*video.stream.video, video.headers);
      const PicturePeriod period = video.avgTimePerFrame ? video.avgTimePerFrame : headers.period;
      stampedClock_ = std::make_unique<StampedClock>(*video.stream.video, period, headers.vopTimeResolution,
                                                     headers.held, headers.packetDuration);
    }
  }
  session_ = std::move(session);
  outputs_ = std::move(pins);
  params_.container = probe_.code;
  return S_OK;
}

void CQuellmarFilter::ReleaseOutputs() {
  CAutoLock lock(&filterLock_);
  RetireOutputs();
  session_.reset();
  params_.container = 0;
  pass_ = Pass{};
}

// ---- reading -------------------------------------------------------------------

void CQuellmarFilter::OnStartReading() {
  halted_ = false;
  retreat_ = false;
  bytesRead_ = pass_.offset;
  if (elementary_) elementary_->Reset();
  if (stampedClock_) stampedClock_->Reset();
  if (interpolated_) interpolated_->Reset();
  firstFromStart_ = pass_.offset == 0 && !pass_.indexed;
}

void CQuellmarFilter::ReadLoop() {
  IAsyncReader* reader = input_->Reader();
  std::vector<uint8_t> block(readSize_);
  session_->Start({[this](size_t i, PictureUnit&& unit) { DeliverPicture(i, std::move(unit)); },
                   [this](size_t i, AudioUnit&& unit) { DeliverAudio(i, std::move(unit)); }},
                  pass_.offset > 0, StartsPastFirstIntra());
  int64_t offset = pass_.offset;
  while (!stopping_) {
    const size_t got = halted_ ? 0 : ReadAt(reader, offset, block.data(), block.size());
    if (got > 0) {
      session_->Feed(offset, block.data(), got);
      offset += static_cast<int64_t>(got);
      bytesRead_ = offset;
    } else {
      session_->Finish();
      if (interpolated_ && !retreat_) {
        interpolated_->Finish();
        DeliverInterpolated();
      }
      if (elementary_ && !retreat_) {
        elementary_->Finish();
        DeliverElementary();
      }
      if (stampedClock_ && !retreat_) {
        stampedClock_->Finish();
        DeliverStamped();
      }
    }
    if (retreat_) {
      // The key picture (which the end of the file may have completed) was
      // one a decoder cannot start at.
      offset = Retreat();
      session_->Reset(offset > 0, StartsPastFirstIntra());
      if (stampedClock_) stampedClock_->Reset();
      retreat_ = false;
      continue;
    }
    if (got == 0) break;
  }
  if (stopping_) return;
  bytesRead_ = fileLength_;
  for (auto& pin : outputs_) pin->QueueEndOfStream();
}

std::optional<REFERENCE_TIME> CQuellmarFilter::TimeOf(std::optional<int64_t> pts) const {
  if (!pts) return std::nullopt;
  return SignedTimeOf(*pts);
}

std::optional<REFERENCE_TIME> CQuellmarFilter::PassTimeOf(std::optional<int64_t> pts, bool* preroll) const {
  std::optional<REFERENCE_TIME> time = TimeOf(pts);
  if (!time || !pass_.indexed) return time;
  // The index's first entry is the first picture of the file, whose PTS is
  // time 0 here: that puts a PES time on the index's time line, where the
  // target picture is at time 0.
  *time += index_[0].time - index_[pass_.target].time;
  *preroll = *time < 0;
  return time;
}

std::optional<REFERENCE_TIME> CQuellmarFilter::IndexedTime(const PictureUnit& unit, bool* preroll) {
  if (!pass_.fromStart && pass_.cursor <= pass_.key) {
    // Reading starts at the key entry's packet, in which pictures stored
    // before it may start too: they belong to the group before and are
    // not delivered. The key is the intra picture that starts there after
    // the intra entries stored before it with the same offset.
    if (!unit.sync || unit.packetOffset != index_[pass_.key].offset) return std::nullopt;
    if (pass_.intraBeforeKey > 0) {
      --pass_.intraBeforeKey;
      return std::nullopt;
    }
    // An H.264 I picture that is neither IDR nor at a recovery point (a
    // scene cut) is one a decoder shows nothing from: start further back.
    if (!unit.startPoint) {
      retreat_ = true;
      return std::nullopt;
    }
    pass_.cursor = pass_.key;
  }
  const std::optional<size_t> entry = index_.Match(pass_.cursor, unit.packetOffset);
  if (!entry) return std::nullopt;
  pass_.cursor = *entry + 1;
  // The index times a multiplex's pictures by their stamps as full play
  // converts them: their distance is full play's.
  const REFERENCE_TIME time = IndexTime(*entry) - IndexTime(pass_.target);
  // By number, not time: a picture shown before the target may share its
  // time stamp.
  *preroll = index_[*entry].number < index_[pass_.target].number;
  return time;
}

REFERENCE_TIME CQuellmarFilter::IndexTime(size_t entry) const {
  // The index times an elementary stream's pictures by the exact period,
  // rounded once, as full play's clock does.
  return index_[entry].time;
}

void CQuellmarFilter::DeliverPicture(size_t index, PictureUnit&& unit) {
  if (stopping_ || halted_ || retreat_ || index >= outputs_.size()) return;
  const bool interpolated = interpolated_ && index == 0 && !pass_.indexed;
  const bool elementary = elementary_ && !(pass_.indexed && index == 0);
  if (unit.unshown) {
    // No decoder shows it and the index has no entry for it; the clock
    // still counts it, since its slot is the stream's, and so does
    // FFmpeg's filling of stamps.
    if (elementary) elementary_->Push(std::move(unit));
    else if (interpolated) interpolated_->Push(std::move(unit));
    else if (stampedClock_ && index == 0 && !pass_.indexed) stampedClock_->Pass(unit);
    return;
  }
  if (interpolated) {
    interpolated_->Push(std::move(unit));
    DeliverInterpolated();
    return;
  }
  if (elementary) {
    elementary_->Push(std::move(unit));
    DeliverElementary();
    return;
  }
  bool preroll = false;
  std::optional<REFERENCE_TIME> start;
  if (pass_.indexed && index == 0) {
    start = IndexedTime(unit, &preroll);
    // A picture the index does not know is not counted as one it does.
    if (!start) return;
  } else if (stampedClock_ && index == 0) {
    // The first picture shown from the file's start is at the origin,
    // stamped or not: the pictures after it count from there. A PES packet
    // with a presentation stamp alone is decoded at it.
    const bool first = firstFromStart_;
    firstFromStart_ = false;
    const std::optional<REFERENCE_TIME> stamped = PassTimeOf(first && !unit.pts ? firstPts_ : unit.pts, &preroll);
    const std::optional<REFERENCE_TIME> decoded = unit.dts ? SignedTimeOf(*unit.dts) : stamped;
    stampedClock_->Push(std::move(unit), stamped, stamped ? decoded : std::nullopt);
    DeliverStamped();
    return;
  } else {
    start = PassTimeOf(unit.pts, &preroll);
  }
  SendPicture(index, unit, start, preroll);
}

void CQuellmarFilter::DeliverStamped() {
  while (std::optional<StampedClock::Timed> picture = stampedClock_->Pop()) {
    if (stopping_ || halted_) return;
    SendPicture(0, picture->unit, picture->time, false);
  }
}

std::optional<REFERENCE_TIME> CQuellmarFilter::SignedTimeOf(int64_t stamp) const {
  // A stamp may lie before the origin (a decoding stamp, or a B picture an
  // encoder's cut stamped a little before the reference it follows): the
  // counter's wrap between them is no 26 hours' jump.
  if (!firstPts_) return std::nullopt;
  return SPL_PS::TimeStampDelta(stamp, *firstPts_) * 1000 / 9;
}

void CQuellmarFilter::DeliverInterpolated() {
  while (std::optional<InterpolatedTimes::Picture> picture = interpolated_->Pop()) {
    if (stopping_ || halted_) return;
    bool preroll = false;
    const std::optional<REFERENCE_TIME> start = PassTimeOf(picture->time, &preroll);
    SendPicture(0, picture->unit, start, preroll);
  }
}

void CQuellmarFilter::DeliverElementary() {
  while (std::optional<ElementaryTimes::Picture> picture = elementary_->Pop()) {
    if (stopping_ || halted_) return;
    SendPicture(0, picture->unit, picture->time, false);
  }
}

void CQuellmarFilter::SendPicture(size_t index, const PictureUnit& unit, std::optional<REFERENCE_TIME> start,
                                  bool preroll) {
  outside::CPullOutputPin* pin = outputs_[index].get();
  if (!pin->Wants()) return;
  const REFERENCE_TIME period = session_->Outputs()[index].avgTimePerFrame;
  const REFERENCE_TIME duration = period ? period : probe_.framePeriod;
  outside::SampleTimes times;
  times.start = start;
  if (start) times.stop = *start + std::max<REFERENCE_TIME>(duration, 1);
  times.sync = unit.sync;
  times.preroll = preroll;
  const HRESULT hr = pin->DeliverBytes(unit.bytes.data(), static_cast<uint32_t>(unit.bytes.size()), times);
  if (hr != S_OK && index == 0) halted_ = true;
}

void CQuellmarFilter::DeliverAudio(size_t index, AudioUnit&& unit) {
  if (stopping_ || halted_ || retreat_ || index >= outputs_.size()) return;
  bool preroll = false;
  outside::SampleTimes times;
  times.start = PassTimeOf(unit.pts, &preroll);
  times.sync = true;
  times.preroll = preroll;
  outputs_[index]->DeliverBytes(unit.bytes.data(), static_cast<uint32_t>(unit.bytes.size()), times);
}

// ---- interfaces -----------------------------------------------------------------

HRESULT CQuellmarFilter::SetIndex(IMediaIndex* index) {
  CAutoLock lock(&filterLock_);
  PictureIndex loaded;
  const HRESULT hr = loaded.Load(index, fileLength_);
  if (FAILED(hr)) return hr;
  // The reading thread reads the index: it changes between passes only.
  const bool active = thread_.joinable();
  if (active) StopForSeek();
  index_ = std::move(loaded);
  indexObject_ = index;
  if (pass_.indexed) pass_ = Pass{};
  if (active) ResumeAfterSeek();
  seeking_.IndexChanged();
  return S_OK;
}

bool CQuellmarFilter::HasIndex() {
  CAutoLock lock(&filterLock_);
  return !index_.Empty();
}

LONGLONG CQuellmarFilter::IndexEntryCount() {
  CAutoLock lock(&filterLock_);
  return static_cast<LONGLONG>(index_.Size());
}

LONGLONG CQuellmarFilter::IndexDuration() {
  CAutoLock lock(&filterLock_);
  return index_.Duration();
}

bool CQuellmarFilter::IsPacketStart(int64_t offset) {
  uint8_t head[4] = {};
  if (ReadAt(input_->Reader(), offset, head, sizeof head) != sizeof head) return false;
  switch (probe_.container) {
    case Container::Transport: return head[0] == 0x47;
    case Container::Pva: return head[0] == 'A' && head[1] == 'V';
    case Container::Program:
    case Container::System: return head[0] == 0 && head[1] == 0 && head[2] == 1;
    case Container::Elementary: return true;
  }
  return false;
}

HRESULT CQuellmarFilter::SeekTo(const GUID& format, LONGLONG position) {
  CAutoLock lock(&filterLock_);
  if (!session_ || !input_->Reader()) return VFW_E_NOT_CONNECTED;
  if (position < 0) return E_INVALIDARG;
  Pass pass;
  if (position == 0 && index_.Empty()) {
    // The start of the file needs no index.
  } else if (format == TIME_FORMAT_BYTE) {
    if (position >= fileLength_) return E_INVALIDARG;
    pass.offset = position;
  } else {
    if (index_.Empty()) return E_FAIL;
    std::optional<size_t> target;
    if (format == TIME_FORMAT_FRAME) {
      if (position >= static_cast<LONGLONG>(index_.Size())) return E_INVALIDARG;
      target = index_.FindNumber(position);
    } else {
      if (position > index_.Duration()) return E_INVALIDARG;
      target = index_.FindTime(index_[0].time + position);
    }
    if (!target) return E_INVALIDARG;
    std::optional<size_t> start = index_.StartFor(*target, IsH264());
    // The field period of an interlaced MPEG-4 layer comes from its first
    // B-VOP, whose past reference the group before holds.
    if (start && HasInterlacedMpeg4Layer())
      if (const std::optional<size_t> before = index_.PreviousIntra(*start)) start = before;
    const std::optional<Pass> indexed = IndexedPass(*target, start);
    if (!indexed) return E_FAIL;
    pass = *indexed;
  }
  const bool active = thread_.joinable();
  if (active) StopForSeek();
  pass_ = pass;
  if (active) ResumeAfterSeek();
  return S_OK;
}

bool CQuellmarFilter::StartsPastFirstIntra() const {
  if (!pass_.indexed || pass_.fromStart) return pass_.offset > 0;
  return index_.PreviousIntra(pass_.key).has_value();
}

bool CQuellmarFilter::HasInterlacedMpeg4Layer() const {
  if (!session_ || session_->Outputs().front().stream.video != outside::VideoCodec::Mpeg4) return false;
  const std::vector<uint8_t>& headers = session_->Outputs().front().headers;
  for (size_t i = 0; i + 4 < headers.size(); ++i)
    if (headers[i] == 0 && headers[i + 1] == 0 && headers[i + 2] == 1 && headers[i + 3] >= 0x20 &&
        headers[i + 3] <= 0x2F) {
      SPL_MPEG4::MPEG4HdrVidObjLayer layer;
      return layer.Parse(headers.data() + i, static_cast<uint32_t>(headers.size() - i)) && layer.interlaced;
    }
  return false;
}

bool CQuellmarFilter::IsH264() const {
  return session_ && session_->Outputs().front().stream.video == outside::VideoCodec::H264;
}

std::optional<CQuellmarFilter::Pass> CQuellmarFilter::IndexedPass(size_t target, std::optional<size_t> key) {
  Pass pass;
  pass.indexed = true;
  pass.target = target;
  if (!key) {
    // The pictures before the first intra one cannot be decoded: reading
    // from the start, the decoder drops them as it does without an index.
    pass.fromStart = true;
    return pass;
  }
  pass.key = *key;
  pass.offset = index_[*key].offset;
  for (size_t i = *key; i > 0 && index_[i - 1].offset == pass.offset; --i)
    if (index_[i - 1].intra) ++pass.intraBeforeKey;
  if (!IsPacketStart(pass.offset)) return std::nullopt;
  // A 192-byte packet starts with its time code, before the sync byte.
  if (probe_.container == Container::Transport && probe_.packetSize == 192) pass.offset -= 4;
  return pass;
}

int64_t CQuellmarFilter::Retreat() {
  std::optional<size_t> key = index_.PreviousIntra(pass_.key);
  std::optional<Pass> pass = IndexedPass(pass_.target, key);
  while (!pass) {
    key = index_.PreviousIntra(*key);
    pass = IndexedPass(pass_.target, key);
  }
  pass_ = *pass;
  return pass_.offset;
}

void CQuellmarFilter::ResumeAfterSeek() {
  session_->Reset();
  StartReading();
}

HRESULT CQuellmarFilter::SetValue(int32_t value) {
  CAutoLock lock(&filterLock_);
  value_ = value;
  return S_OK;
}

HRESULT CQuellmarFilter::GetValue(int32_t* value) {
  if (!value) return E_POINTER;
  CAutoLock lock(&filterLock_);
  *value = value_;
  return S_OK;
}

}  // namespace quellmar
