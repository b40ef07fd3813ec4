// The H.264 header dumps on the Headers page's tree model: slice-header
// refreshes as the page does them for every picture, with and without the
// snapshot handed to the user interface, one sequence parameter set built
// and shown, and the whole header tree of an eight-slice fixture picture
// refreshed, alone and through its snapshot into a visible tree view. There
// is no FFmpeg counterpart; the goals are absolute budgets.

#include <benchmark/benchmark.h>

#include <QApplication>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "bench/seconds_reporter.h"
#include "mainprog/shell/treelist/tree_list_ctrl.h"
#include "mainprog/views/avc/avc_header_tree.h"
#include "mainprog/views/avc/tests/avc_stream_records.h"
#include "mainprog/views/avc/slice_header_dumper.h"
#include "mainprog/views/avc/sps_dumper.h"
#include "mainprog/views/tree/header_tree_target.h"

namespace {

using namespace avc_records;

constexpr int kRefreshes = 10'000;
constexpr COLORREF kPresent = RGB(0, 0, 0), kAbsent = RGB(128, 128, 128);

// High profile, interlaced, VUI with a NAL HRD of four buffers, scaling lists.
std::unique_ptr<AvcSpsRecord> MakeSps() {
  auto s = std::make_unique<AvcSpsRecord>();
  s->profile_idc = 100;
  s->level_idc = 40;
  s->chroma_format_idc = 1;
  s->seq_scaling_matrix_present_flag = 1;
  for (int i = 0; i < 8; ++i) s->seq_scaling_list_present_flag[i] = 1;
  s->log2_max_pic_order_cnt_lsb_minus4 = 4;
  s->num_ref_frames = 4;
  s->pic_width_in_mbs_minus1 = 119;
  s->pic_height_in_map_units_minus1 = 33;
  s->frame_cropping_flag = 1;
  s->frame_crop_bottom_offset = 4;
  s->vui_parameters_present_flag = 1;
  s->vui.timing_info_present_flag = 1;
  s->vui.nal_hrd_parameters_present_flag = 1;
  s->vui.nal_hrd.cpb_cnt_minus1 = 3;
  s->vui.bitstream_restriction_flag = 1;
  s->valid = 1;
  return s;
}

struct SliceScene {
  std::unique_ptr<AvcSpsRecord[]> sps{new AvcSpsRecord[32]()};
  std::unique_ptr<AvcPpsRecord[]> pps{new AvcPpsRecord[256]()};
  std::unique_ptr<AvcSliceRecord> slices[2] = {std::make_unique<AvcSliceRecord>(), std::make_unique<AvcSliceRecord>()};
  HeaderTreeTarget tree{kPresent, kAbsent};
  SliceHeaderDumper dumper;

  // A P slice with two reordering commands and a B slice with one per list,
  // shown alternately, so every refresh changes values and lines.
  SliceScene() {
    sps[0] = *MakeSps();
    pps[0].entropy_coding_mode_flag = 1;
    pps[0].deblocking_filter_control_present_flag = 1;
    pps[0].valid = 1;
    AvcSliceRecord& p = *slices[0];
    p.nal_unit_type = 1;
    p.nal_ref_idc = 2;
    p.num_ref_idx_l0_active_minus1 = 3;
    p.ref_pic_list_reordering_flag_l0 = 1;
    p.reordering_l0.reordering_of_pic_nums_idc[0] = 0;
    p.reordering_l0.reordering_of_pic_nums_idc[1] = 2;
    p.reordering_l0.reordering_of_pic_nums_idc[2] = 3;
    p.slice_qp_delta = -3;
    AvcSliceRecord& b = *slices[1];
    b.slice_type = 6;
    b.slice_type_reduced = 1;
    b.frame_num = 9;
    b.pic_order_cnt_lsb = 18;
    b.num_ref_idx_active_override_flag = 1;
    b.ref_pic_list_reordering_flag_l0 = b.ref_pic_list_reordering_flag_l1 = 1;
    b.reordering_l0.reordering_of_pic_nums_idc[0] = 3;
    b.reordering_l1.reordering_of_pic_nums_idc[0] = 3;
    b.slice_alpha_c0_offset = -4;
    dumper.Attach(&tree, kTreeRoot, 0);
  }
  void Refresh(int i) { dumper.Update(slices[i & 1].get(), {sps.get(), 32}, {pps.get(), 256}); }
};

void SliceRefreshes(benchmark::State& state) {
  SliceScene scene;
  for (auto _ : state)
    for (int i = 0; i < kRefreshes; ++i) scene.Refresh(i);
}

void SliceRefreshesWithSnapshots(benchmark::State& state) {
  SliceScene scene;
  for (auto _ : state)
    for (int i = 0; i < kRefreshes; ++i) {
      scene.Refresh(i);
      benchmark::DoNotOptimize(scene.tree.Snapshot());
    }
}

void SequenceSetBuildAndUpdate(benchmark::State& state) {
  const auto sps = MakeSps();
  for (auto _ : state) {
    HeaderTreeTarget tree(kPresent, kAbsent);
    SpsDumper dumper;
    dumper.Attach(&tree, kTreeRoot, 0);
    dumper.Update(sps.get());
    benchmark::DoNotOptimize(tree.Size());
  }
}

// The first two pictures of es_h264_slices8.264 (eight slices each) with the
// stream's sets and its SEI units.
struct FixturePictures {
  avc_test::AvcStreamRecords records;
  std::vector<AvcSliceRecord> slices[2];
  std::unique_ptr<AvcSeiRecord[]> sei{new AvcSeiRecord[kAvcSeiSlots]()};
  SeiStore store;
  bool ok = false;

  FixturePictures() {
    std::ifstream in(std::string(VELORAN_TESTDATA_DIR) + "/es_h264_slices8.264", std::ios::binary);
    const std::vector<uint8_t> es((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    int seiCount = 0;
    size_t picture = 0;
    for (auto [nal, size] : avc_test::NalUnits(es)) {
      const auto unit = records.Read(nal, size);
      if (unit == avc_test::AvcStreamRecords::Unit::kSei && seiCount < kAvcSeiSlots) sei[seiCount++] = records.Sei();
      if (unit != avc_test::AvcStreamRecords::Unit::kSlice) continue;
      slices[picture].push_back(records.Slice());
      if (slices[picture].size() == 8 && ++picture == 2) break;
    }
    ok = picture == 2 && store.Copy(seiCount, {sei.get(), kAvcSeiSlots});
  }
  AvcHeaderPicture Picture(int i) const {
    return {records.SpsTable(), records.PpsTable(), slices[i & 1], &store};
  }
};

void HeaderTreeRefreshes(benchmark::State& state) {
  FixturePictures pictures;
  if (!pictures.ok) return state.SkipWithError("es_h264_slices8.264 not read");
  const AvcHeaderPicture views[2] = {pictures.Picture(0), pictures.Picture(1)};
  HeaderTreeTarget tree(kPresent, kAbsent);
  AvcHeaderTree headers;
  for (auto _ : state)
    for (int i = 0; i < kRefreshes; ++i) headers.Fill(&tree, &views[i & 1]);
}

// What the Headers page does per picture: the refresh, its snapshot, and
// the snapshot applied to the visible tree view.
void HeaderTreeShown(benchmark::State& state) {
  FixturePictures pictures;
  if (!pictures.ok) return state.SkipWithError("es_h264_slices8.264 not read");
  const AvcHeaderPicture views[2] = {pictures.Picture(0), pictures.Picture(1)};
  HeaderTreeTarget tree(kPresent, kAbsent);
  AvcHeaderTree headers;
  CTreeListCtrl ctrl;
  ctrl.resize(600, 800);
  headers.Fill(&tree, &views[0]);
  ctrl.ApplySnapshot(tree.Snapshot());
  ctrl.show();
  QApplication::processEvents();
  int i = 0;
  for (auto _ : state) {
    headers.Fill(&tree, &views[++i & 1]);
    ctrl.ApplySnapshot(tree.Snapshot());
    QApplication::processEvents();
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::RegisterBenchmark("avc/slice_refreshes", SliceRefreshes)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("avc/slice_refreshes_with_snapshots", SliceRefreshesWithSnapshots)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("avc/sps_build_and_update", SequenceSetBuildAndUpdate)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("avc/header_tree_refreshes", HeaderTreeRefreshes)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("avc/header_tree_shown", HeaderTreeShown)->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  SecondsReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\nOne core; the slice and header-tree refresh lines are %d refreshes each:\n", kRefreshes);
  const struct {
    const char* name;
    double budgetMs;
  } goals[] = {{"avc/slice_refreshes", 50},
               {"avc/slice_refreshes_with_snapshots", 150},
               {"avc/sps_build_and_update", 1},
               {"avc/header_tree_refreshes", 1000},
               {"avc/header_tree_shown", 3}};
  for (const auto& g : goals)
    if (const double s = reporter.Seconds(g.name); s > 0)
      std::printf("  %-36s %8.3f ms  budget %5.1f ms  %s\n", g.name, s * 1e3, g.budgetMs,
                  s * 1e3 <= g.budgetMs ? "met" : "MISSED");
  benchmark::Shutdown();
  return 0;
}
