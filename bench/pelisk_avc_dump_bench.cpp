// The H.264 header dumps on the Headers page's tree model: slice-header
// refreshes as the page does them for every picture, with and without the
// snapshot handed to the user interface, and one sequence parameter set
// built and shown. There is no FFmpeg counterpart; the goals are absolute
// budgets.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

#include "bench/seconds_reporter.h"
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

}  // namespace

int main(int argc, char** argv) {
  benchmark::RegisterBenchmark("avc/slice_refreshes", SliceRefreshes)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("avc/slice_refreshes_with_snapshots", SliceRefreshesWithSnapshots)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("avc/sps_build_and_update", SequenceSetBuildAndUpdate)->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  SecondsReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\nOne core; the slice lines are %d refreshes each:\n", kRefreshes);
  const struct {
    const char* name;
    double budgetMs;
  } goals[] = {{"avc/slice_refreshes", 50}, {"avc/slice_refreshes_with_snapshots", 150}, {"avc/sps_build_and_update", 1}};
  for (const auto& g : goals)
    if (const double s = reporter.Seconds(g.name); s > 0)
      std::printf("  %-36s %8.3f ms  budget %5.1f ms  %s\n", g.name, s * 1e3, g.budgetMs,
                  s * 1e3 <= g.budgetMs ? "met" : "MISSED");
  benchmark::Shutdown();
  return 0;
}
