/*
 * Builds index entries from a fixture's frame and packet tables and serves them through COM
 * objects. EntriesOf joins the two tables by byte position, then ranks and rescales the times in a
 * second pass, which needs the whole list. MakeFakeIndex copies a list into an index object, which
 * hands out a new entry object per request, so a test can change its own list afterwards without
 * touching the index.
 */
#include "outside/quellmar/tests/index_fake.h"

#include <algorithm>
#include <map>

#include "platform/com/bstr.h"
#include "platform/com/dispatch.h"
#include "tests/support/test_data.h"

namespace quellmar::testing {
namespace {

using namespace test_support;

class FakeIndexEntry : public ComObject<DispatchStubs<IIndexEntry>> {
 public:
  explicit FakeIndexEntry(FakeEntry e) : e_(std::move(e)) {}
  HRESULT get_IsTimeValid(int32_t* v) override { return Set(v, 1); }
  HRESULT GetTime(int32_t* high, int32_t* low) override { return Split(e_.entry.time, high, low); }
  HRESULT get_IsNumberValid(int32_t* v) override { return Set(v, 1); }
  HRESULT get_Number(int32_t* n) override { return Set(n, e_.entry.number); }
  HRESULT get_IsOffsetValid(int32_t* v) override { return Set(v, 1); }
  HRESULT GetOffset(int32_t* high, int32_t* low) override { return Split(e_.entry.offset, high, low); }
  HRESULT get_TypeCode(BSTR* code) override {
    if (!code) return E_POINTER;
    *code = BstrFromUtf8(e_.type);
    return S_OK;
  }

 private:
  static HRESULT Set(int32_t* out, int32_t v) {
    if (!out) return E_POINTER;
    *out = v;
    return S_OK;
  }
  // The halves keep the bits of v, so low is negative when bit 31 is set: 0x80000000 gives high 0
  // and low -2147483648. A caller must widen low as unsigned when joining them.
  static HRESULT Split(int64_t v, int32_t* high, int32_t* low) {
    if (!high || !low) return E_POINTER;
    *high = static_cast<int32_t>(static_cast<uint64_t>(v) >> 32);
    *low = static_cast<int32_t>(static_cast<uint32_t>(v));
    return S_OK;
  }
  FakeEntry e_;
};

class FakeMediaIndex : public ComObject<DispatchStubs<IMediaIndex>> {
 public:
  explicit FakeMediaIndex(std::vector<FakeEntry> entries) : entries_(std::move(entries)) {}
  HRESULT LockIndex(int32_t) override { return S_OK; }
  HRESULT get_Version(int32_t*) override { return E_NOTIMPL; }
  HRESULT get_IndexTypeCode(BSTR*) override { return E_NOTIMPL; }
  HRESULT get_EntryStructGuid(BSTR*) override { return E_NOTIMPL; }
  HRESULT get_IsProgramNumValid(int32_t*) override { return E_NOTIMPL; }
  HRESULT get_ProgramNum(int32_t*) override { return E_NOTIMPL; }
  HRESULT get_IsPIDValid(int32_t*) override { return E_NOTIMPL; }
  HRESULT get_PID(int32_t*) override { return E_NOTIMPL; }
  HRESULT get_IsStreamIdValid(int32_t*) override { return E_NOTIMPL; }
  HRESULT get_Streamid(int32_t*) override { return E_NOTIMPL; }
  HRESULT get_IsSubStreamIdVlaid(int32_t*) override { return E_NOTIMPL; }
  HRESULT get_SubStreamId(int32_t*) override { return E_NOTIMPL; }
  HRESULT get_EntriesCount(int32_t* count) override {
    if (!count) return E_POINTER;
    *count = static_cast<int32_t>(entries_.size());
    return S_OK;
  }
  // n is a position in the list, not the picture number in entry.number; the two differ where
  // pictures are stored out of display order. Outside the list the call fails and leaves *entry as
  // it was.
  HRESULT get_Entry(int32_t n, IIndexEntry** entry) override {
    if (!entry) return E_POINTER;
    if (n < 0 || static_cast<size_t>(n) >= entries_.size()) return E_INVALIDARG;
    *entry = new FakeIndexEntry(entries_[static_cast<size_t>(n)]);
    return S_OK;
  }
  HRESULT GetExtensionData(int32_t*, BYTE*) override { return E_NOTIMPL; }

 private:
  std::vector<FakeEntry> entries_;
};

}  // namespace

std::vector<FakeEntry> EntriesOf(const std::string& fixture, bool h264) {
  const auto frames = ReadCsv(fixture + ".frames.csv");
  std::map<std::string, std::pair<std::string, std::string>> typeAt;  // pos → (type, key)
  const auto fPos = CsvColumn(frames, "pkt_pos"), fType = CsvColumn(frames, "pict_type"),
             fKey = CsvColumn(frames, "key_frame"), fStream = CsvColumn(frames, "stream_index");
  // The first frame row decides the stream. When several of its frames share a position, the last
  // row's type stays.
  for (size_t i = 0; i < fPos.size(); ++i)
    if (fStream[i] == fStream.front()) typeAt[fPos[i]] = {fType[i], fKey[i]};
  const auto rows = ReadCsv(fixture + ".packets.csv");
  const auto type = CsvColumn(rows, "codec_type"), stream = CsvColumn(rows, "stream_index"),
             pts = CsvColumn(rows, "pts"), pos = CsvColumn(rows, "pos"), size = CsvColumn(rows, "size");
  const bool m2ts = fixture.ends_with(".m2ts");
  std::vector<FakeEntry> out;
  std::vector<int64_t> times;
  for (size_t i = 0; i < type.size(); ++i) {
    if (type[i] != "video" || stream[i] != fStream.front()) continue;
    FakeEntry e;
    e.entry.time = std::stoll(pts[i]);
    // The shift applies to the stored offset alone: a packet at 192 gets 196, while the lookup
    // below still uses 192.
    e.entry.offset = std::stoll(pos[i]) + (m2ts ? 4 : 0);
    e.size = std::stoul(size[i]);
    // A packet without a frame at its position gets an empty type here, and so counts as neither
    // intra nor IDR.
    const auto& [t, key] = typeAt[pos[i]];
    e.type = h264 && key == "1" ? "IDR" : t;
    e.entry.intra = e.type == "I" || e.type == "IDR";
    e.entry.idr = e.type == "IDR";
    times.push_back(e.entry.time);
    out.push_back(e);
  }
  std::vector<int64_t> sorted = times;
  std::sort(sorted.begin(), sorted.end());
  for (FakeEntry& e : out) {
    // The rank must be taken before the next line replaces the time, since sorted holds the raw
    // stamps. Times 3600, 10800, 7200 get numbers 0, 2, 1 and become 0, 800000, 400000 in 100 ns
    // units; equal times share the lowest rank.
    e.entry.number = static_cast<int32_t>(std::lower_bound(sorted.begin(), sorted.end(), e.entry.time) - sorted.begin());
    e.entry.time = (e.entry.time - sorted.front()) * 1000 / 9;
  }
  return out;
}

ComPtr<IMediaIndex> MakeFakeIndex(const std::vector<FakeEntry>& entries) {
  ComPtr<IMediaIndex> index;
  // Attach takes over the new object's reference without adding another.
  index.Attach(new FakeMediaIndex(entries));
  return index;
}

}  // namespace quellmar::testing
