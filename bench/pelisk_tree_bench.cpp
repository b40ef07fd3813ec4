// The Headers page's refresh path on a 5,000-line header tree: the view-side
// tree updated and snapshotted, the snapshot applied to the item model under
// a visible tree view, and a refresh that changes 100 values end to end.
// There is no FFmpeg counterpart; the goals are absolute budgets.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTreeView>

#include <cstdio>
#include <string>
#include <vector>

#include "bench/seconds_reporter.h"
#include "mainprog/shell/treelist/tree_list_ctrl.h"
#include "mainprog/shell/treelist/tree_list_model.h"
#include "mainprog/views/tree/header_tree_target.h"

namespace {

constexpr int kLines = 5000;
constexpr COLORREF kPresent = RGB(0, 0, 0), kAbsent = RGB(128, 128, 128);

// Blocks of 50 lines with a condition line each, as a long header dump looks.
struct BuiltTree {
  HeaderTreeTarget tree{kPresent, kAbsent};
  std::vector<TreeHandle> elements;
  BuiltTree() {
    TreeHandle block = kTreeRoot, cond = kTreeRoot;
    for (int i = 0; static_cast<int>(elements.size()) < kLines; ++i) {
      if (i % 50 == 0) {
        block = tree.InsertNodeItem("[" + std::to_string(i / 50) + "]slice_header() {", kTreeRoot, true);
        cond = tree.InsertNodeItem("if (num_ref_idx_active_override_flag) {", block, true);
      }
      elements.push_back(tree.InsertNodeItem("element_" + std::to_string(i), i % 2 ? cond : block, false));
    }
  }
  void Refresh(int generation, int count) {
    for (int i = 0; i < count; ++i)
      tree.SetValue(elements[static_cast<size_t>(i)], std::to_string(generation * 7 + i),
                    (generation + i) % 3 ? kPresent : kAbsent);
  }
};

void TreeUpdateAndSnapshot(benchmark::State& state) {
  BuiltTree built;
  int generation = 0;
  for (auto _ : state) {
    built.Refresh(++generation, kLines);
    benchmark::DoNotOptimize(built.tree.Snapshot());
  }
}

// The control showing the built tree, as the Headers page does.
struct ShownTree {
  BuiltTree built;
  CTreeListCtrl ctrl;
  ShownTree() {
    ctrl.resize(600, 800);
    ctrl.ApplySnapshot(built.tree.Snapshot());
    ctrl.show();
    QApplication::processEvents();
  }
};

void ApplyToVisibleView(benchmark::State& state) {
  ShownTree shown;
  BuiltTree& built = shown.built;
  CTreeListCtrl& ctrl = shown.ctrl;
  int generation = 0;
  for (auto _ : state) {
    state.PauseTiming();
    built.Refresh(++generation, kLines);
    const TreeSnapshotPtr snapshot = built.tree.Snapshot();
    state.ResumeTiming();
    ctrl.ApplySnapshot(snapshot);
    QApplication::processEvents();
  }
}

void RefreshHundredValuesEndToEnd(benchmark::State& state) {
  ShownTree shown;
  BuiltTree& built = shown.built;
  CTreeListCtrl& ctrl = shown.ctrl;
  int generation = 0;
  for (auto _ : state) {
    built.Refresh(++generation, 100);
    ctrl.ApplySnapshot(built.tree.Snapshot());
    QApplication::processEvents();
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::RegisterBenchmark("tree/update_and_snapshot", TreeUpdateAndSnapshot)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("tree/apply_to_view", ApplyToVisibleView)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("tree/refresh_100_values", RefreshHundredValuesEndToEnd)->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  SecondsReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\nPer refresh of a %d-line tree, one core:\n", kLines);
  const struct {
    const char* name;
    double budgetMs;
  } goals[] = {{"tree/update_and_snapshot", 3}, {"tree/apply_to_view", 10}, {"tree/refresh_100_values", 2}};
  for (const auto& g : goals)
    if (const double s = reporter.Seconds(g.name); s > 0)
      std::printf("  %-26s %7.3f ms  budget %4.1f ms  %s\n", g.name, s * 1e3, g.budgetMs,
                  s * 1e3 <= g.budgetMs ? "met" : "MISSED");
  benchmark::Shutdown();
  return 0;
}
