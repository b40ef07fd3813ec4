#include "mainprog/backend/sources/index_file_frame_source.h"

#include <strings.h>

#include <algorithm>

#include "mainprog/backend/frame_records.h"
#include "mainprog/backend/graph/component_loader.h"
#include "mainprog/backend/sources/mix_header_check.h"
#include "mainprog/backend/sources/picture_measures.h"
#include "platform/com/bstr.h"

namespace {

// The entry structures whose entries carry a picture type, number, time
// and offset (the second reads every picture as I).
constexpr const char* kPictureEntries[] = {"{E6EC4B79-3952-4bb5-8BE9-826D48A025C8}",
                                           "{E6EC4B9B-3952-4bb5-8BE9-826D48A025C8}"};

int64_t Combine(int32_t high, int32_t low) { return int64_t(uint64_t(uint32_t(high)) << 32 | uint32_t(low)); }

}  // namespace

HRESULT CIndexReaderLoader::Load(const std::string& indexFile) {
  reader_ = nullptr;
  mediaFile_.clear();
  if (FAILED(CheckMixIndexFile(indexFile))) return E_FAIL;
  IMIxReader2* reader = nullptr;
  HRESULT hr = CreateComponentObject(CLSID_MIxReader, kIndexReaderComponent, IID_IMIxReader2,
                                     reinterpret_cast<void**>(&reader));
  if (FAILED(hr)) return hr;
  reader_.Attach(reader);
  const Bstr name(indexFile);
  if (hr = reader_->put_IndexFileName(name.Get()); FAILED(hr)) return hr;
  Bstr media;
  hr = reader_->get_MediaFileName(media.Out());
  if (SUCCEEDED(hr) && media.Get()) mediaFile_ = media.Utf8();
  return hr;
}

ComPtr<IMediaIndex> CIndexReaderLoader::ChooseIndex() {
  int32_t count = 0;
  if (!reader_ || FAILED(reader_->get_IndexesCount(&count))) return nullptr;
  for (int32_t i = 0; i < count; ++i) {
    ComPtr<IMediaIndex> index;
    IMediaIndex* raw = nullptr;
    if (reader_->get_Index(i, &raw) != S_OK) {
      if (raw) raw->Release();
      continue;
    }
    index.Attach(raw);
    Bstr guid;
    if (FAILED(index->get_EntryStructGuid(guid.Out())) || !guid.Get()) continue;
    const std::string text = guid.Utf8();
    for (const char* wanted : kPictureEntries) {
      if (strcasecmp(text.c_str(), wanted) == 0) return index;
    }
  }
  return nullptr;
}

HRESULT CIndexFileFrameSource::Open(const std::string& indexFile, int64_t mediaFileSize) {
  index_ = nullptr;
  recent_[0] = recent_[1] = Entry();
  sizes_.clear();
  times_.clear();
  try {
    CIndexReaderLoader loader;
    const HRESULT loaded = loader.Load(indexFile);
    if (FAILED(loaded)) return loaded;
    SetStreamText(loader.GetMediaFileName());
    index_ = loader.ChooseIndex();
    if (!index_) return E_FAIL;
    int32_t count = 0;
    const HRESULT hr = index_->get_EntriesCount(&count);
    if (FAILED(hr) || count < 0) count = 0;
    SetOpened(count, indexFile, mediaFileSize);
    return hr;
  } catch (...) {
    return E_FAIL;
  }
}

HRESULT CIndexFileFrameSource::OpenIndexFile(const std::string& indexFile, std::string* mediaFile) {
  try {
    CIndexReaderLoader loader;
    const HRESULT hr = loader.Load(indexFile);
    if (mediaFile) *mediaFile = loader.GetMediaFileName();
    return hr;
  } catch (...) {
    return E_FAIL;
  }
}

const CIndexFileFrameSource::Entry& CIndexFileFrameSource::EntryAt(int32_t i) {
  Entry& entry = recent_[i & 1];
  if (entry.index == i) return entry;
  entry = Entry();
  entry.index = i;
  IIndexEntry* raw = nullptr;
  if (FAILED(index_->get_Entry(i, &raw)) || !raw) return entry;
  ComPtr<IIndexEntry> item;
  item.Attach(raw);
  int32_t high = 0, low = 0;
  if (SUCCEEDED(item->GetOffset(&high, &low))) entry.offset = Combine(high, low);
  high = low = 0;
  // A damaged entry's time is held within what times can be.
  if (SUCCEEDED(item->GetTime(&high, &low)))
    entry.time = std::clamp(Combine(high, low), -kIndexTimeLimit, kIndexTimeLimit);
  int32_t number = 0;
  if (SUCCEEDED(item->get_Number(&number))) entry.number = number;
  Bstr code;
  if (SUCCEEDED(item->get_TypeCode(code.Out()))) {
    const std::u16string_view text = BstrView(code.Get());
    // No code is the reader's answer for an entry typed "0": a picture
    // whose type the builder could not tell (a damaged header), or one of
    // a kind without a letter (an S-VOP).
    const bool letterless = text.empty() || text == u"0";
    entry.type = letterless ? (letterlessPredicted_ ? kFrameP : kFrameUnknown)
                 : text[0] == u'B'            ? kFrameB
                 : text[0] == u'P'            ? kFrameP
                                              : kFrameI;
  }
  return entry;
}

HRESULT CIndexFileFrameSource::MeasurePictures(const std::string& mediaFile, ProgressSink* progress) {
  if (!IsOpen()) return E_FAIL;
  const int32_t n = GetFrameCount();
  std::vector<int64_t> offsets(static_cast<size_t>(n)), times(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) {
    const Entry& entry = EntryAt(i);
    offsets[static_cast<size_t>(i)] = entry.offset;
    times[static_cast<size_t>(i)] = entry.time;
  }
  // The progress shows only once the multiplex is being read: an elementary
  // stream is not read again, and its opening says nothing of it.
  bool shown = false;
  PictureMeasures measures;
  const HRESULT hr = ::MeasurePictures(mediaFile, &measures, [progress, &shown](int percent) {
    if (!progress) return;
    if (!shown) progress->Begin("please wait, while reading the pictures' sizes and times.", "progress...");
    shown = true;
    progress->SetPos(percent);
  });
  if (shown) progress->End();
  if (FAILED(hr)) return hr;
  EntryMeasures matched = MatchMeasures(measures, offsets, times);
  sizes_ = std::move(matched.sizes);
  times_ = std::move(matched.times);
  return S_OK;
}

int64_t CIndexFileFrameSource::ReadOffset(int32_t i) { return EntryAt(i).offset; }
int32_t CIndexFileFrameSource::ReadFrameType(int32_t i) { return EntryAt(i).type; }
int32_t CIndexFileFrameSource::ReadNumber(int32_t i) { return EntryAt(i).number; }
int64_t CIndexFileFrameSource::ReadSampleTime(int32_t i) { return EntryAt(i).time; }

int64_t CIndexFileFrameSource::ReadTime(int32_t i) {
  const size_t at = static_cast<size_t>(i);
  return at < times_.size() ? times_[at] : EntryAt(i).time;
}

int64_t CIndexFileFrameSource::ReadSize(int32_t i) {
  // The picture's own bytes; the distance to the next entry only for one
  // the stream's reading did not find.
  if (const size_t at = static_cast<size_t>(i); at < sizes_.size() && sizes_[at] > 0) return sizes_[at];
  const int64_t offset = EntryAt(i).offset;
  const int64_t next = i + 1 < GetFrameCount() ? EntryAt(i + 1).offset : MediaFileSize();
  // An index for another file, one out of order or a damaged one (an offset
  // before the file's start) gives no size rather than a negative or
  // overflowing one.
  if (offset < 0 || next < offset || next > MediaFileSize()) return 0;
  return next - offset;
}
