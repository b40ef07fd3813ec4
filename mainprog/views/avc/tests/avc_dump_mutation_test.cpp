// The H.264 dumps in the mutation loop of the stream-parsing tests: every
// unit of a damaged fixture that still parses is filled into the records and
// dumped, with the records as the decoder would leave them; and records made
// of raw mutant bytes are dumped as they are. Nothing may crash, hang or
// read outside a record (the sanitizer build checks every read).

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

#include "mainprog/views/avc/pps_dumper.h"
#include "mainprog/views/avc/sei_dumper.h"
#include "mainprog/views/avc/slice_header_dumper.h"
#include "mainprog/views/avc/sps_dumper.h"
#include "mainprog/views/avc/tests/avc_stream_records.h"
#include "mainprog/views/tree/tests/tree_rendering.h"
#include "spl/tests/mutation.h"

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
