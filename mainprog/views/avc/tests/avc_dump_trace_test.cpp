// Every SPS, PPS, slice header and SEI unit of the traced H.264 fixtures,
// dumped from the records the decoder fills, against FFmpeg's trace_headers:
// each value a line shows is the traced field's value, and every traced
// field a line stands for is shown.

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "mainprog/views/avc/pps_dumper.h"
#include "mainprog/views/avc/sei_dumper.h"
#include "mainprog/views/avc/slice_header_dumper.h"
#include "mainprog/views/avc/sps_dumper.h"
#include "mainprog/views/avc/tests/avc_stream_records.h"
#include "mainprog/views/tree/tests/tree_rendering.h"
#include "spl/tests/trace_oracle.h"
#include "tests/support/test_data.h"

namespace {

using spl_test::TraceUnit;

// Dump names that the trace spells otherwise (H.264's later editions
// renamed them).
const std::map<std::string, std::string> kTraceNames = {
    {"num_ref_frames", "max_num_ref_frames"},
    {"gaps_in_frame_num_value_allowed_flag", "gaps_in_frame_num_allowed_flag"},
    {"residual_colour_transform_flag", "separate_colour_plane_flag"},
    {"chroma_location_info_present_flag", "chroma_loc_info_present_flag"},
    {"chroma_location_type_top_field", "chroma_sample_loc_type_top_field"},
    {"chroma_location_type_bottom_field", "chroma_sample_loc_type_bottom_field"},
    {"num_reorder_frames", "max_num_reorder_frames"},
    {"pic_order_present_flag", "bottom_field_pic_order_in_frame_present_flag"},
    {"ref_pic_list_reordering_flag_l0", "ref_pic_list_modification_flag_l0"},
    {"ref_pic_list_reordering_flag_l1", "ref_pic_list_modification_flag_l1"},
    {"reordering_of_pic_nums_idc", "modification_of_pic_nums_idc"},
};
// In a picture parameter set the reference counts are the defaults.
const std::map<std::string, std::string> kPpsTraceNames = {
    {"num_ref_idx_l0_active_minus1", "num_ref_idx_l0_default_active_minus1"},
    {"num_ref_idx_l1_active_minus1", "num_ref_idx_l1_default_active_minus1"},
};
// Lines with no traced field: a name instead of a number, and the two
// sub-structures the dump leaves out.
const std::set<std::string> kNotTraced = {"profile_idc", "pred_weight_table()", "dec_ref_pic_marking()"};

// "bit_rate_value_minus1[3]" and "scaling_list_4x4[07]" without their index.
std::string BaseName(const std::string& name) { return name.substr(0, name.find('[')); }

std::string TraceName(const std::string& dumped, bool pps) {
  const std::string base = BaseName(dumped);
  if (pps && kPpsTraceNames.count(base)) return kPpsTraceNames.at(base);
  return kTraceNames.count(base) ? kTraceNames.at(base) : base;
}

// The unit's fields by base name in order, with scaling lists rebuilt from
// their delta_scale values as "scaling_list_4x4" and "scaling_list_8x8"
// entries (a list whose coding stopped early repeats its last entry).
std::map<std::string, std::vector<int64_t>> TracedFields(const TraceUnit& unit) {
  std::map<std::string, std::vector<int64_t>> fields;
  int list = -1;
  std::vector<int64_t>* entries = nullptr;
  size_t listEnd = 0;
  int last = 8;
  auto finishList = [&] {
    if (entries && entries->size() < listEnd) entries->resize(listEnd, entries->empty() ? 8 : entries->back());
    entries = nullptr;
  };
  for (const auto& [name, value] : unit.fields) {
    const std::string base = BaseName(name);
    if (base == "delta_scale") {
      if (!entries) {
        const size_t size = list < 6 ? 16 : 64;
        entries = &fields[list < 6 ? "scaling_list_4x4" : "scaling_list_8x8"];
        listEnd = entries->size() + size;
      }
      const int next = static_cast<int>((last + value + 256) % 256);
      entries->push_back(next == 0 ? last : next);
      last = static_cast<int>(entries->back());
      continue;
    }
    finishList();
    if (base == "seq_scaling_list_present_flag" || base == "pic_scaling_list_present_flag") {
      list = std::atoi(name.c_str() + base.size() + 1);
      last = 8;
    }
    fields[base].push_back(value);
  }
  finishList();
  // The first edition's five reserved bits are the later constraint flags
  // 3 to 5 and two reserved bits.
  if (fields.count("constraint_set3_flag") && fields.count("reserved_zero_2bits")) {
    int64_t bits = 0;
    for (const char* flag : {"constraint_set3_flag", "constraint_set4_flag", "constraint_set5_flag"})
      bits = bits << 1 | (fields.count(flag) ? fields[flag].front() : 0);
    fields["reserved_zero_5bits"] = {bits << 2 | fields["reserved_zero_2bits"].front()};
  }
  return fields;
}

// Where each field first appears in the trace.
std::map<std::string, size_t> TraceOrder(const TraceUnit& unit) {
  std::map<std::string, size_t> order;
  for (size_t i = 0; i < unit.fields.size(); ++i) order.emplace(BaseName(unit.fields[i].first), i);
  return order;
}

// The values a line shows: the uuid's sixteen bytes, a byte shown as
// "0x78 'x'", or the leading number of any other value.
std::vector<int64_t> ShownValues(const TreeRow& row) {
  if (row.name == "uuid_iso_iec_11578") {
    std::vector<int64_t> bytes;
    for (size_t i = 2; i + 2 <= row.value.size(); i += 2)
      bytes.push_back(std::strtoll(row.value.substr(i, 2).c_str(), nullptr, 16));
    return bytes;
  }
  const bool hex = row.value.rfind("0x", 0) == 0;
  return {std::strtoll(row.value.c_str(), nullptr, hex ? 16 : 10)};
}

void CheckUnit(const HeaderTreeTarget& tree, const TraceUnit& unit, bool pps) {
  const auto traced = TracedFields(unit);
  const auto order = TraceOrder(unit);
  std::map<std::string, size_t> used;
  std::set<std::string> dumped;
  std::string previous;  // the last shown field the trace places
  const TreeSnapshotPtr snapshot = tree.Snapshot();
  for (const TreeRow& row : snapshot->rows) {
    // Construct lines, and the plain condition lines, which carry no value.
    if (row.structural || row.value.empty() || kNotTraced.count(row.name)) continue;
    const std::string name = TraceName(row.name, pps);
    dumped.insert(name);
    if (row.value == "na") continue;
    // Fields shown once each come in the stream's order.
    if (const auto at = order.find(name); at != order.end() && traced.at(name).size() == 1) {
      if (!previous.empty()) {
        EXPECT_LT(order.at(previous), at->second) << previous << " shown before " << name;
      }
      previous = name;
    }
    SCOPED_TRACE(row.name + " = " + row.value);
    for (const int64_t value : ShownValues(row)) {
      const size_t k = used[name]++;
      const auto it = traced.find(name);
      ASSERT_TRUE(it != traced.end() && k < it->second.size()) << "shown, but not in the trace";
      EXPECT_EQ(value, it->second[k]) << "occurrence " << k;
    }
  }
  for (const std::string& name : dumped) {
    const auto it = traced.find(name);
    EXPECT_EQ(used[name], it == traced.end() ? 0 : it->second.size()) << name << ": traced, but shown \"na\"";
  }
}

std::string FixtureName(const testing::TestParamInfo<const char*>& info) {
  std::string name;
  for (const char* p = info.param; *p && *p != '.'; ++p)
    if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
  return name;
}

class AvcDumpTrace : public testing::TestWithParam<const char*> {};

TEST_P(AvcDumpTrace, EveryParameterSetAndSliceHeaderShowsTheTracedValues) {
  const std::vector<uint8_t> es = test_support::ReadTestData(GetParam());
  ASSERT_FALSE(es.empty());
  std::vector<TraceUnit> units;
  for (TraceUnit& unit : spl_test::ReadTrace(std::string(GetParam()) + ".trace.txt", {}))
    if (unit.name == "Sequence Parameter Set" || unit.name == "Picture Parameter Set" || unit.name == "Slice Header")
      units.push_back(std::move(unit));

  avc_test::AvcStreamRecords records;
  size_t next = 0;
  int slices = 0;
  for (auto [nal, size] : avc_test::NalUnits(es)) {
    const auto kind = records.Read(nal, size);
    if (kind == avc_test::AvcStreamRecords::Unit::kOther || kind == avc_test::AvcStreamRecords::Unit::kSei) continue;
    ASSERT_LT(next, units.size()) << "more units than the trace";
    const TraceUnit& unit = units[next++];
    SCOPED_TRACE(testing::Message() << "unit " << next - 1 << ": " << unit.name);
    HeaderTreeTarget tree(kWindowText, kGreyText);
    switch (kind) {
      case avc_test::AvcStreamRecords::Unit::kSps: {
        ASSERT_EQ(unit.name, "Sequence Parameter Set");
        SpsDumper dumper;
        dumper.Attach(&tree, kTreeRoot, records.LastId());
        dumper.Update(&records.SpsTable()[static_cast<size_t>(records.LastId())]);
        CheckUnit(tree, unit, false);
        break;
      }
      case avc_test::AvcStreamRecords::Unit::kPps: {
        ASSERT_EQ(unit.name, "Picture Parameter Set");
        PpsDumper dumper;
        dumper.Attach(&tree, kTreeRoot, records.LastId());
        dumper.Update(&records.PpsTable()[static_cast<size_t>(records.LastId())], records.SpsTable());
        CheckUnit(tree, unit, true);
        break;
      }
      default: {
        ASSERT_EQ(unit.name, "Slice Header");
        SliceHeaderDumper dumper;
        dumper.Attach(&tree, kTreeRoot, 0);
        dumper.Update(&records.Slice(), records.SpsTable(), records.PpsTable());
        CheckUnit(tree, unit, false);
        ++slices;
        break;
      }
    }
    if (HasFatalFailure()) return;
  }
  EXPECT_EQ(next, units.size()) << "the trace has more units";
  EXPECT_GT(slices, 0);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, AvcDumpTrace,
                         testing::Values("es_h264.264", "es_h264_poc2.264", "es_h264_slices8.264",
                                         "es_h264_high422.264", "es_h264_interlaced.264", "es_h264_hrd.264",
                                         "es_h264_444.264", "es_h264_cavlc_id3.264"),
                         FixtureName);

// The trace prints each SEI message as a unit of its own after the unit's
// header: one unit per SEI NAL unit, its messages' fields in order.
std::vector<TraceUnit> SeiUnits(const char* fixture) {
  static const std::set<std::string> kMessages = {"Buffering Period", "Picture Timing", "Recovery Point",
                                                  "User Data Unregistered", "Pan-Scan Rectangle",
                                                  "User Data Registered"};
  std::vector<TraceUnit> units;
  bool inSei = false;
  for (TraceUnit& unit : spl_test::ReadTrace(std::string(fixture) + ".trace.txt", {})) {
    if (unit.name == "Supplemental Enhancement Information") {
      units.push_back(std::move(unit));
      inSei = true;
    } else if (inSei && kMessages.count(unit.name)) {
      units.back().fields.insert(units.back().fields.end(), unit.fields.begin(), unit.fields.end());
    } else {
      inSei = false;
    }
  }
  return units;
}

// The unit's and the messages' framing, which the dump does not show.
const std::set<std::string> kSeiFraming = {"forbidden_zero_bit",     "nal_ref_idc",      "nal_unit_type",
                                           "last_payload_type_byte", "ff_byte",          "last_payload_size_byte",
                                           "bit_equal_to_one",       "bit_equal_to_zero", "rbsp_stop_one_bit",
                                           "rbsp_alignment_zero_bit"};

class AvcSeiDumpTrace : public testing::TestWithParam<const char*> {};

TEST_P(AvcSeiDumpTrace, EverySeiUnitShowsTheTracedValues) {
  const std::vector<uint8_t> es = test_support::ReadTestData(GetParam());
  ASSERT_FALSE(es.empty());
  const std::vector<TraceUnit> units = SeiUnits(GetParam());
  avc_test::AvcStreamRecords records;
  size_t next = 0;
  for (auto [nal, size] : avc_test::NalUnits(es)) {
    if (records.Read(nal, size) != avc_test::AvcStreamRecords::Unit::kSei) continue;
    ASSERT_LT(next, units.size()) << "more SEI units than the trace";
    SCOPED_TRACE(testing::Message() << "SEI unit " << next);
    HeaderTreeTarget tree(kWindowText, kGreyText);
    SeiDumper dumper;
    dumper.Attach(&tree, kTreeRoot, 0);
    dumper.Update(&records.Sei(), records.SpsTable());
    CheckUnit(tree, units[next], false);
    // And no message of the unit is missing from the dump.
    std::set<std::string> shown;
    const TreeSnapshotPtr snapshot = tree.Snapshot();
    for (const TreeRow& row : snapshot->rows) shown.insert(BaseName(row.name));
    for (const auto& [name, value] : units[next].fields) {
      if (!kSeiFraming.count(BaseName(name))) {
        EXPECT_TRUE(shown.count(BaseName(name))) << name << " is not shown";
      }
    }
    ++next;
    if (HasFatalFailure()) return;
  }
  EXPECT_EQ(next, units.size()) << "the trace has more SEI units";
}

INSTANTIATE_TEST_SUITE_P(Fixtures, AvcSeiDumpTrace, testing::Values("es_h264_hrd.264", "es_h264_sei.264"), FixtureName);

}  // namespace
