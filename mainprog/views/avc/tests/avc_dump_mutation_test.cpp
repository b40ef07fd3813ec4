// The H.264 dumps in the mutation loop of the stream-parsing tests: every
// unit of a damaged fixture that still parses is filled into the records and
// dumped, with the records as the decoder would leave them; and records made
// of raw mutant bytes are dumped as they are. The SEI units of the fixtures
// get a loop of their own, with their parameter sets only, so that every
// mutant hits an SEI message. Nothing may crash, hang or
// read outside a record (the sanitizer build checks every read).

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

#include "mainprog/views/avc/avc_header_tree.h"
#include "mainprog/views/avc/pps_dumper.h"
#include "mainprog/views/avc/sei_dumper.h"
#include "mainprog/views/avc/slice_header_dumper.h"
#include "mainprog/views/avc/sps_dumper.h"
#include "mainprog/views/avc/tests/avc_stream_records.h"
#include "mainprog/views/tree/tests/tree_rendering.h"
#include "spl/tests/mutation.h"
#include "tests/support/test_data.h"

namespace {

using avc_test::AvcStreamRecords;

// One view's worth of dumpers over one tree, refreshed unit after unit.
struct Dumps {
  HeaderTreeTarget tree{kWindowText, kGreyText};
  std::array<SpsDumper, AvcStreamRecords::kSpsCount> sps;
  std::array<PpsDumper, AvcStreamRecords::kPpsCount> pps;
  SliceHeaderDumper slice;
  SeiDumper sei;

  void Show(const AvcStreamRecords& records, AvcStreamRecords::Unit unit) {
    const size_t id = static_cast<size_t>(std::max(records.LastId(), 0));
    switch (unit) {
      case AvcStreamRecords::Unit::kSps:
        if (!sps[id].IsAttached()) sps[id].Attach(&tree, kTreeRoot, static_cast<int>(id));
        sps[id].Update(&records.SpsTable()[id]);
        break;
      case AvcStreamRecords::Unit::kPps:
        if (!pps[id].IsAttached()) pps[id].Attach(&tree, kTreeRoot, static_cast<int>(id));
        pps[id].Update(&records.PpsTable()[id], records.SpsTable());
        break;
      case AvcStreamRecords::Unit::kSlice:
        if (!slice.IsAttached()) slice.Attach(&tree, kTreeRoot, 0);
        slice.Update(&records.Slice(), records.SpsTable(), records.PpsTable());
        break;
      case AvcStreamRecords::Unit::kSei:
        if (!sei.IsAttached()) sei.Attach(&tree, kTreeRoot, 0);
        sei.Update(&records.Sei(), records.SpsTable());
        break;
      case AvcStreamRecords::Unit::kOther:
        break;
    }
  }
};

void DumpParsedUnits(const std::vector<uint8_t>& mutant, std::mt19937&) {
  auto records = std::make_unique<AvcStreamRecords>();
  auto dumps = std::make_unique<Dumps>();
  for (auto [nal, size] : avc_test::NalUnits(mutant)) dumps->Show(*records, records->Read(nal, size));
  // Every tree line belongs to a header: far fewer than the records' fields
  // times the headers shown.
  EXPECT_LT(dumps->tree.Size(), 400'000u);
}

// Records of raw bytes: the mutant repeated over every byte of the tables.
template <class Record>
void FillWith(std::span<Record> table, const std::vector<uint8_t>& bytes, size_t& at) {
  auto* raw = reinterpret_cast<uint8_t*>(table.data());
  for (size_t i = 0; i < table.size_bytes(); ++i, ++at) raw[i] = bytes[at % bytes.size()];
}

void DumpRawRecords(const std::vector<uint8_t>& mutant, std::mt19937& rng) {
  if (mutant.empty()) return;
  auto records = std::make_unique<AvcStreamRecords>();
  size_t at = rng() % mutant.size();
  FillWith(records->SpsTable(), mutant, at);
  FillWith(records->PpsTable(), mutant, at);
  auto slice = std::make_unique<avc_records::AvcSliceRecord>();
  FillWith(std::span<avc_records::AvcSliceRecord>(slice.get(), 1), mutant, at);
  auto dumps = std::make_unique<Dumps>();
  for (size_t id : {size_t{0}, rng() % AvcStreamRecords::kSpsCount}) {
    dumps->sps[id].Attach(&dumps->tree, kTreeRoot, static_cast<int>(id));
    dumps->sps[id].Update(&records->SpsTable()[id]);
  }
  const size_t ppsId = rng() % AvcStreamRecords::kPpsCount;
  dumps->pps[ppsId].Attach(&dumps->tree, kTreeRoot, static_cast<int>(ppsId));
  dumps->pps[ppsId].Update(&records->PpsTable()[ppsId], records->SpsTable());
  dumps->slice.Attach(&dumps->tree, kTreeRoot, 0);
  dumps->slice.Update(slice.get(), records->SpsTable(), records->PpsTable());
  // The same slice naming sets that are surely held.
  slice->pic_parameter_set_id = static_cast<int32_t>(ppsId);
  records->PpsTable()[ppsId].valid = 1;
  dumps->slice.Update(slice.get(), records->SpsTable(), records->PpsTable());
  EXPECT_LT(dumps->tree.Size(), 20'000u);
}

// A fixture's parameter sets and SEI units, each behind a start code.
std::vector<uint8_t> SetsAndSeiUnits(const std::vector<uint8_t>& es) {
  std::vector<uint8_t> units;
  for (auto [nal, size] : avc_test::NalUnits(es)) {
    const int type = nal[0] & 0x1F;
    if (type != 6 && type != 7 && type != 8) continue;
    units.insert(units.end(), {0, 0, 0, 1});
    units.insert(units.end(), nal, nal + size);
  }
  return units;
}

// Each SEI unit that still parses, dumped as the header tree shows a
// picture's SEI; then the SEI table overwritten with raw mutant bytes and
// copied with a small count or one beyond the table (which must be refused).
void DumpSeiUnits(const std::vector<uint8_t>& mutant, std::mt19937& rng) {
  auto records = std::make_unique<AvcStreamRecords>();
  auto table = std::unique_ptr<avc_records::AvcSeiRecord[]>(new avc_records::AvcSeiRecord[avc_records::kAvcSeiSlots]());
  std::vector<avc_records::AvcSliceRecord> noSlices;
  auto store = std::make_unique<SeiStore>();
  HeaderTreeTarget tree(kWindowText, kGreyText);
  AvcHeaderTree headers;
  int count = 0;
  for (auto [nal, size] : avc_test::NalUnits(mutant)) {
    if (records->Read(nal, size) != AvcStreamRecords::Unit::kSei) continue;
    table[static_cast<size_t>(count)] = records->Sei();
    count = (count + 1) % avc_records::kAvcSeiSlots;
    store->Copy(count, std::span<const avc_records::AvcSeiRecord>(table.get(), avc_records::kAvcSeiSlots));
    const AvcHeaderPicture picture{records->SpsTable(), records->PpsTable(), noSlices, store.get()};
    ASSERT_EQ(headers.Fill(&tree, &picture), S_OK);
  }
  if (mutant.empty()) return;
  size_t at = rng() % mutant.size();
  FillWith(std::span<avc_records::AvcSeiRecord>(table.get(), avc_records::kAvcSeiSlots), mutant, at);
  constexpr int32_t kCounts[] = {1, 2, avc_records::kAvcSeiSlots + 1};
  const int32_t rawCount = kCounts[rng() % std::size(kCounts)];
  EXPECT_EQ(store->Copy(rawCount, std::span<const avc_records::AvcSeiRecord>(table.get(), avc_records::kAvcSeiSlots)),
            rawCount <= avc_records::kAvcSeiSlots);
  const AvcHeaderPicture picture{records->SpsTable(), records->PpsTable(), noSlices, store.get()};
  ASSERT_EQ(headers.Fill(&tree, &picture), S_OK);
  // Bounded by the record: per SEI unit at most every kind with its longest
  // lists (a user-data payload's stored bytes, 256 layers, 32 schedules).
  EXPECT_LT(tree.Size(), 400'000u);
}

class AvcSeiMutation : public testing::TestWithParam<const char*> {};

TEST_P(AvcSeiMutation, DamagedSeiUnitsAndRawSeiRecordsDumpSafely) {
  const std::vector<uint8_t> units = SetsAndSeiUnits(test_support::ReadTestData(GetParam()));
  ASSERT_FALSE(units.empty());
  spl_test::RunMutants(units, &DumpSeiUnits);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, AvcSeiMutation,
                         testing::Values("es_h264_hrd.264", "es_h264_sei.264", "es_h264_slices8.264"),
                         [](const testing::TestParamInfo<const char*>& info) {
                           std::string name;
                           for (const char* p = info.param; *p && *p != '.'; ++p)
                             if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
                           return name;
                         });

std::vector<spl_test::MutationTarget> Targets() {
  std::vector<spl_test::MutationTarget> targets;
  for (const char* fixture : {"es_h264.264", "es_h264_poc2.264", "es_h264_slices8.264", "es_h264_high422.264",
                              "es_h264_interlaced.264", "es_h264_hrd.264", "es_h264_444.264", "es_h264_cavlc_id3.264"}) {
    targets.push_back({fixture, "Dumps", &DumpParsedUnits});
    targets.push_back({fixture, "RawRecordDumps", &DumpRawRecords});
  }
  return targets;
}

}  // namespace

namespace spl_test {
INSTANTIATE_TEST_SUITE_P(AvcDumps, ParserMutation, testing::ValuesIn(Targets()), MutationTargetName);
}  // namespace spl_test
