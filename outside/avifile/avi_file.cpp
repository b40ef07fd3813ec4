/*
 * Turns the bytes of an AVI into streams and flat lists of sample offsets, so that later reads
 * need no parsing. Open walks the RIFF forms, fills streams_ and superIndexes_ side by side (entry
 * s of both belongs to stream s), collects the 'movi' lists and the first 'idx1', and hands them
 * to LoadSamples. That tries each stream's OpenDML index, then 'idx1' for streams still without
 * one, then a walk of 'movi' if no stream has a sample. ReadSample and ReadBytes work from the
 * stored offsets and the kept source_, so Open must come first.
 */
#include "outside/avifile/avi_file.h"

#include <algorithm>

namespace avifile {
namespace {

constexpr uint32_t kRiff = MakeFourCC("RIFF");
constexpr uint32_t kList = MakeFourCC("LIST");
constexpr uint32_t kAvi = MakeFourCC("AVI ");
constexpr uint32_t kAviX = MakeFourCC("AVIX");
constexpr uint32_t kHdrl = MakeFourCC("hdrl");
constexpr uint32_t kStrl = MakeFourCC("strl");
constexpr uint32_t kStrh = MakeFourCC("strh");
constexpr uint32_t kStrf = MakeFourCC("strf");
constexpr uint32_t kIndx = MakeFourCC("indx");
constexpr uint32_t kMovi = MakeFourCC("movi");
constexpr uint32_t kRec = MakeFourCC("rec ");
constexpr uint32_t kIdx1 = MakeFourCC("idx1");

constexpr uint32_t AVIIF_LIST = 0x1;
constexpr uint32_t AVIIF_KEYFRAME = 0x10;
constexpr uint8_t AVI_INDEX_OF_INDEXES = 0;
constexpr uint8_t AVI_INDEX_OF_CHUNKS = 1;
// Bytes before the first entry, the same for both index types; entries of 16 bytes (index of
// indexes) or 8 bytes (index of chunks) follow.
constexpr size_t kOpenDmlHeaderSize = 24;
constexpr size_t kStrhSize = 48;  // up to dwSampleSize; rcFrame is optional

// Reads a chunk's data whole (its size is already bounded by the file).
bool ReadChunkData(const RiffReader& riff, const RiffChunk& chunk, std::vector<uint8_t>* data) {
  // chunk.size is already cut to the parent, so a chunk that runs past it is read as far as it
  // goes.
  data->resize(size_t(chunk.size));
  return riff.ReadExact(chunk.data, data->data(), data->size());
}

// Calls visit(child) for each child of a list, in file order.
template <class Visit>
void ForEachChild(const RiffReader& riff, const RiffChunk& list, Visit&& visit) {
  // The walk cannot stall on a size of zero: End() lies at least the 8 header bytes past the
  // child's start.
  const int64_t end = list.data + list.size;
  RiffChunk child;
  for (int64_t at = list.data; riff.ReadChunk(at, end, &child); at = child.End()) visit(child);
}

bool IsDigit(uint8_t c) { return c >= '0' && c <= '9'; }

}  // namespace

// The other overload is what clears the old state, so an error here leaves a previously opened
// file's streams usable.
HRESULT AviFile::Open(const std::string& path) {
  File file;
  int64_t size = 0;
  if (HRESULT hr = file.Open(path, File::Mode::Read); FAILED(hr)) return hr;
  if (HRESULT hr = file.Size(&size); FAILED(hr)) return hr;
  return Open(std::make_unique<FileByteSource>(std::move(file)), size);
}

HRESULT AviFile::Open(std::unique_ptr<ByteSource> source, int64_t fileSize) {
  streams_.clear();
  superIndexes_.clear();
  source_ = std::move(source);
  // A negative size counts as an empty file, in which no form header fits, so Open ends in E_FAIL.
  fileSize_ = std::max<int64_t>(fileSize, 0);
  const RiffReader riff(*source_, fileSize_);

  std::vector<RiffChunk> movis;
  RiffChunk idx1;
  bool haveIdx1 = false;
  RiffChunk form;
  bool first = true;
  // first holds only for the form at offset 0, which must be 'AVI '; later ones must be 'AVIX'. If
  // no header can be read there, the body never runs and first is still true at the check after
  // the loop.
  for (int64_t at = 0; riff.ReadChunk(at, fileSize_, &form); at = form.End(), first = false) {
    if (form.id != kRiff || (first ? form.listType != kAvi : form.listType != kAviX)) {
      if (first) return E_FAIL;
      break;  // trailing bytes that are no AVIX part
    }
    ForEachChild(riff, form, [&](const RiffChunk& chunk) {
      // Once one 'hdrl' has yielded streams, further ones are ignored: they would append streams
      // and upset the numbering that chunk ids rely on.
      if (chunk.id == kList && chunk.listType == kHdrl && first && streams_.empty()) {
        ReadHeaderList(riff, chunk);
      } else if (chunk.id == kList && chunk.listType == kMovi) {
        movis.push_back(chunk);
      } else if (chunk.id == kIdx1 && first && !haveIdx1) {
        idx1 = chunk;
        haveIdx1 = true;
      }
    });
  }
  if (first || streams_.empty()) return E_FAIL;
  LoadSamples(riff, movis, haveIdx1 ? &idx1 : nullptr);
  return S_OK;
}

HRESULT AviFile::ReadHeaderList(const RiffReader& riff, const RiffChunk& hdrl) {
  ForEachChild(riff, hdrl, [&](const RiffChunk& chunk) {
    if (chunk.id == kList && chunk.listType == kStrl) ReadStreamList(riff, chunk);
  });
  return S_OK;
}

void AviFile::ReadStreamList(const RiffReader& riff, const RiffChunk& strl) {
  AviStream stream;
  std::vector<uint8_t> super;
  bool haveHeader = false;
  ForEachChild(riff, strl, [&](const RiffChunk& chunk) {
    std::vector<uint8_t> data;
    // A header that is too short or unreadable leaves haveHeader false, so a later 'strh' in the
    // same list can still serve.
    if (chunk.id == kStrh && !haveHeader && chunk.size >= int64_t(kStrhSize) && ReadChunkData(riff, chunk, &data)) {
      // Fields are picked by offset; bytes 12 to 19 (priority, language, initial frames) and 40 to
      // 43 (quality) are passed over. The length taken here is later replaced by LoadSamples.
      const uint8_t* p = data.data();
      AviStreamInfo& info = stream.info;
      info.fccType = ReadLE32(p);
      info.fccHandler = ReadLE32(p + 4);
      info.flags = ReadLE32(p + 8);
      info.scale = ReadLE32(p + 20);
      info.rate = ReadLE32(p + 24);
      info.start = ReadLE32(p + 28);
      info.length = ReadLE32(p + 32);
      info.suggestedBufferSize = ReadLE32(p + 36);
      info.sampleSize = ReadLE32(p + 44);
      haveHeader = true;
    } else if (chunk.id == kStrf && stream.format.empty()) {
      ReadChunkData(riff, chunk, &stream.format);
    } else if (chunk.id == kIndx && super.empty()) {
      ReadChunkData(riff, chunk, &super);
    }
  });
  // A stream list without its header describes nothing the file can play;
  // the numbering of the chunks still counts it.
  streams_.push_back(std::move(stream));
  // Pushed even when there was no 'indx', because LoadOpenDml looks it up by stream number.
  superIndexes_.push_back(std::move(super));
  if (!haveHeader) streams_.back().info = {};
}

void AviFile::LoadSamples(const RiffReader& riff, const std::vector<RiffChunk>& movis, const RiffChunk* idx1) {
  bool missing = false;
  for (size_t s = 0; s < streams_.size(); ++s) {
    if (LoadOpenDml(riff, s)) {
      streams_[s].indexKind = AviIndexKind::OpenDml;
    } else {
      missing = true;
    }
  }
  // LoadIdx1 leaves streams with an OpenDML list alone, so one file may mix both kinds. It gets
  // the first 'movi' because offsets are resolved and checked against that list.
  if (missing && idx1 && !movis.empty()) LoadIdx1(riff, *idx1, movis.front());
  bool anyIndexed = false;
  for (const AviStream& stream : streams_) anyIndexed |= !stream.samples.empty();
  // One indexed stream is enough to skip the walk; the others then keep empty lists. WalkMovi
  // therefore appends to empty lists and cannot list a sample twice.
  if (!anyIndexed) WalkMovi(riff, movis);
  for (AviStream& stream : streams_) stream.info.length = uint32_t(stream.samples.size());
}

bool AviFile::LoadOpenDml(const RiffReader& riff, size_t s) {
  const std::vector<uint8_t>& super = superIndexes_[s];
  if (super.size() < kOpenDmlHeaderSize) return false;
  const uint16_t longsPerEntry = ReadLE16(super.data());
  const uint8_t type = super[3];
  const uint32_t inUse = ReadLE32(super.data() + 4);
  streams_[s].samples.clear();
  if (type == AVI_INDEX_OF_CHUNKS) {
    // A stream index held in the header itself.
    return LoadStandardIndex(riff, -1, 0, s) && !streams_[s].samples.empty();
  }
  // Four 32-bit values make the 16-byte entry: a 64-bit file position, then size and duration,
  // which are not used here.
  if (type != AVI_INDEX_OF_INDEXES || longsPerEntry != 4) return false;
  // The stored count is held to what the chunk has room for: 72 bytes with a count of 1000 give
  // (72 - 24) / 16 = 3 entries.
  const size_t entries = std::min<size_t>(inUse, (super.size() - kOpenDmlHeaderSize) / 16);
  // Standard indexes occupy bytes of their own: reading more than the file
  // holds means the entries point at one chunk over and over.
  int64_t budget = riff.FileSize();
  for (size_t e = 0; e < entries && budget > 0; ++e) {
    const uint8_t* entry = super.data() + kOpenDmlHeaderSize + 16 * e;
    const uint64_t position = ReadLE64(entry);
    // Compared unsigned before the cast below, since a position with its top bit set would turn
    // negative.
    if (position > uint64_t(riff.FileSize())) continue;
    RiffChunk chunk;
    if (!riff.ReadChunk(int64_t(position), riff.FileSize(), &chunk)) continue;
    // The 8 header bytes are charged too, so that entries naming an empty chunk also use up the
    // budget.
    budget -= chunk.size + 8;
    LoadStandardIndex(riff, int64_t(position), riff.FileSize(), s);
  }
  return !streams_[s].samples.empty();
}

// Appends the entries of one standard index to stream s. A negative position selects the stream's
// own 'indx' data, otherwise the chunk at position is read. True means the index was well formed,
// even if no entry was kept, which is why LoadOpenDml looks at the sample list as well.
bool AviFile::LoadStandardIndex(const RiffReader& riff, int64_t position, int64_t end, size_t s) {
  std::vector<uint8_t> own;
  const std::vector<uint8_t>* data = &superIndexes_[s];
  if (position >= 0) {
    RiffChunk chunk;
    if (!riff.ReadChunk(position, end, &chunk) || !ReadChunkData(riff, chunk, &own)) return false;
    data = &own;
  }
  const std::vector<uint8_t>& index = *data;
  if (index.size() < kOpenDmlHeaderSize || ReadLE16(index.data()) != 2 || index[3] != AVI_INDEX_OF_CHUNKS) return false;
  const uint32_t inUse = ReadLE32(index.data() + 4);
  const uint64_t base = ReadLE64(index.data() + 12);
  const size_t entries = std::min<size_t>(inUse, (index.size() - kOpenDmlHeaderSize) / 8);
  std::vector<AviSample>& samples = streams_[s].samples;
  for (size_t e = 0; e < entries; ++e) {
    const uint8_t* entry = index.data() + kOpenDmlHeaderSize + 8 * e;
    const uint32_t size = ReadLE32(entry + 4);
    AviSample sample;
    // Bit 31 marks a sample that is no key frame: 0x80000064 means 100 bytes, not a key frame.
    sample.size = size & 0x7FFFFFFFu;
    sample.keyFrame = (size & 0x80000000u) == 0;
    if (base > uint64_t(fileSize_)) return false;
    // These offsets point at the chunk's data, so the 8 bytes that LoadIdx1 adds for the header
    // are not added here.
    sample.offset = int64_t(base) + ReadLE32(entry);
    if (!Holds(sample.offset, sample.size)) continue;
    samples.push_back(sample);
  }
  return true;
}

void AviFile::LoadIdx1(const RiffReader& riff, const RiffChunk& idx1, const RiffChunk& movi) {
  // Position of the 'movi' form type, from which relative offsets count. With movi.data at 2052 it
  // is 2048, so an entry offset of 4 names the chunk header at 2052 and its data at 2060.
  const int64_t moviList = movi.data - 4;
  constexpr size_t kEntrySize = 16;
  constexpr size_t kBlockEntries = 4096;
  const size_t entries = size_t(idx1.size) / kEntrySize;
  std::vector<uint8_t> block(kBlockEntries * kEntrySize);
  // Offsets count from the 'movi' form by the book, but some writers store
  // file positions: the first entry that names a chunk where it points
  // tells which.
  int64_t base = moviList;
  bool baseKnown = false;
  // Two passes over the index (it is in the page cache after the first):
  // counting, then filling lists of the exact size, which touches the least
  // fresh memory.
  std::vector<std::vector<AviSample>> found(streams_.size());
  std::vector<size_t> counts(streams_.size());
  for (int pass = 0; pass < 2; ++pass) {
    if (pass == 1) {
      for (size_t s = 0; s < found.size(); ++s) found[s].reserve(counts[s]);
    }
    for (size_t first = 0; first < entries; first += kBlockEntries) {
      const size_t n = std::min(kBlockEntries, entries - first);
      if (!riff.ReadExact(idx1.data + int64_t(first * kEntrySize), block.data(), n * kEntrySize)) break;
      for (size_t e = 0; e < n; ++e) {
        const uint8_t* entry = block.data() + kEntrySize * e;
        const uint32_t id = ReadLE32(entry);
        const uint32_t flags = ReadLE32(entry + 4);
        const int64_t offset = ReadLE32(entry + 8);
        if (flags & AVIIF_LIST) continue;
        // Only the first entry that is no list is probed. The relative reading wins if both fit,
        // and stays if neither does.
        if (!baseKnown) {
          RiffChunk chunk;
          baseKnown = true;
          if (!(riff.ReadChunk(moviList + offset, riff.FileSize(), &chunk) && chunk.id == id) &&
              riff.ReadChunk(offset, riff.FileSize(), &chunk) && chunk.id == id) {
            base = 0;
          }
        }
        const int stream = StreamOfChunk(id);
        if (stream < 0) continue;
        AviSample sample;
        sample.offset = base + offset + 8;
        sample.size = ReadLE32(entry + 12);
        sample.keyFrame = (flags & AVIIF_KEYFRAME) != 0;
        // 'idx1' lists the chunks of the first 'movi'; what it points at
        // elsewhere is no sample.
        if (sample.offset < movi.data || sample.offset + int64_t(sample.size) > movi.data + movi.size) continue;
        // Both passes run the same checks above, so the counts match what the second pass pushes.
        if (pass == 0) {
          ++counts[size_t(stream)];
        } else {
          found[size_t(stream)].push_back(sample);
        }
      }
    }
  }
  // The list lies inside a RIFF form, so moviList is never 0 and a zero base can only mean file
  // positions.
  const AviIndexKind kind = base == 0 ? AviIndexKind::Idx1Absolute : AviIndexKind::Idx1Relative;
  for (size_t s = 0; s < streams_.size(); ++s) {
    if (streams_[s].indexKind != AviIndexKind::None) continue;
    streams_[s].samples = std::move(found[s]);
    streams_[s].indexKind = kind;
  }
}

void AviFile::WalkMovi(const RiffReader& riff, const std::vector<RiffChunk>& movis) {
  auto take = [&](const RiffChunk& chunk) {
    const int stream = StreamOfChunk(chunk.id);
    // A cut chunk is not whole in the file and so is no sample. keyFrame stays false for walked
    // samples, as chunk headers carry no such flag.
    if (stream < 0 || chunk.cut) return;
    AviSample sample;
    sample.offset = chunk.data;
    sample.size = uint32_t(chunk.size);
    streams_[size_t(stream)].samples.push_back(sample);
  };
  for (const RiffChunk& movi : movis) {
    ForEachChild(riff, movi, [&](const RiffChunk& chunk) {
      // 'rec ' lists group chunks one level down; lists inside them are not entered.
      if (chunk.id == kList && chunk.listType == kRec) {
        ForEachChild(riff, chunk, take);
      } else {
        take(chunk);
      }
    });
  }
  for (AviStream& stream : streams_) stream.indexKind = AviIndexKind::MoviWalk;
}

// The id was read little-endian, so its first character is the low byte: '01wb' gives '0' and '1',
// hence stream 1. Ids such as 'ix00' fail the digit test, and numbers beyond the last stream also
// give -1.
int AviFile::StreamOfChunk(uint32_t id) const {
  const uint8_t c0 = uint8_t(id), c1 = uint8_t(id >> 8);
  if (!IsDigit(c0) || !IsDigit(c1)) return -1;
  const int stream = (c0 - '0') * 10 + (c1 - '0');
  return size_t(stream) < streams_.size() ? stream : -1;
}

int AviFile::FindStream(uint32_t fccType, int n) const {
  for (size_t s = 0; s < streams_.size(); ++s) {
    // n drops only on a match: with streams video, audio, audio, asking for audio with n = 1
    // returns 2.
    if (streams_[s].info.fccType == fccType && n-- == 0) return int(s);
  }
  return -1;
}

HRESULT AviFile::ReadSample(size_t s, size_t i, std::vector<uint8_t>* buffer) const {
  if (s >= streams_.size() || i >= streams_[s].samples.size()) return E_INVALIDARG;
  const AviSample& sample = streams_[s].samples[i];
  buffer->resize(sample.size);
  const RiffReader riff(*source_, fileSize_);
  return riff.ReadExact(sample.offset, buffer->data(), buffer->size()) ? S_OK : E_FAIL;
}

HRESULT AviFile::ReadBytes(int64_t offset, uint8_t* data, size_t size, size_t* read) const {
  *read = 0;
  if (offset < 0 || offset > fileSize_) return E_INVALIDARG;
  // At offset 90 of a 100-byte file, a request for 32 bytes becomes 10; at offset 100 it becomes
  // 0.
  size = size_t(std::min<int64_t>(int64_t(size), fileSize_ - offset));
  return source_ ? source_->ReadAt(offset, data, size, read) : E_FAIL;
}

}  // namespace avifile
