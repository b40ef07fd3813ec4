// The metric list file, the selection rule and the plug-in host.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "qualitycmp/core/metric_plugins.h"
#include "tests/support/temp_dir.h"

namespace {

// Binary mode keeps CR LF and zero bytes as given. The temporary stream closes at the end of the
// statement, so the file is complete before a test reads it.
void WriteText(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

std::vector<std::string> Names(const std::vector<MetricListEntry>& list) {
  std::vector<std::string> names;
  for (const auto& e : list) names.push_back(e.name);
  return names;
}

struct ListCase {
  std::string name;
  std::string text;
  std::vector<std::string> names;
};

class MetricList : public testing::TestWithParam<ListCase> {};

TEST_P(MetricList, ReadsPairsUpToTheFirstEmptyName) {
  test_support::TempDir dir;
  WriteText(dir.File("Metrics.ini"), GetParam().text);
  EXPECT_EQ(Names(ReadMetricList(dir.File("Metrics.ini"))), GetParam().names);
}

// Names and file names alternate by line, and an empty line in a name's place ends the list, so D
// is not read. A last name without a file line still counts. The binary case passes its length of
// 3, because its first byte is zero and would otherwise end the string.
INSTANTIATE_TEST_SUITE_P(
    Files, MetricList,
    testing::Values(ListCase{"ThreePairsThenAnEmptyName", "A\na.so\nB\nb.so\nC\nc.so\n\nD\nd.so\n", {"A", "B", "C"}},
                    ListCase{"CrLfLines", "PSNR\r\nmetric_psnr.so\r\nSSIM\r\nmetric_ssim.so\r\n", {"PSNR", "SSIM"}},
                    ListCase{"CutAfterAName", "A\na.so\nB", {"A", "B"}},
                    ListCase{"Empty", "", {}},
                    ListCase{"BinaryBytesAreAName", std::string("\0\x01\x02", 3), {std::string("\0\x01\x02", 3)}}),
    [](const auto& info) { return info.param.name; });

TEST(MetricList, MissingFileListsNothing) { EXPECT_TRUE(ReadMetricList("/nonexistent/Metrics.ini").empty()); }

TEST(MetricList, HugeLinesAreCutNotRead) {
  test_support::TempDir dir;
  WriteText(dir.File("Metrics.ini"), std::string(1 << 20, 'x') + "\nx.so\n");
  const auto list = ReadMetricList(dir.File("Metrics.ini"));
  // A single entry shows that the rest of the cut line of 1 MiB does not come back as further
  // names.
  ASSERT_EQ(list.size(), 1u);
  EXPECT_LE(list[0].name.size(), 4096u);
}

struct SelectionCase {
  std::string name;
  std::string selection;
  std::vector<int> positions;
};

class MetricSelection : public testing::TestWithParam<SelectionCase> {};

TEST_P(MetricSelection, ListsTheSelectedEntriesInListOrder) {
  const std::vector<MetricListEntry> list = {{"PSNR", ""}, {"SSIM", ""}, {"MSE", ""}, {"AMSE", ""}};
  EXPECT_EQ(SelectedMetricPositions(list, GetParam().selection), GetParam().positions);
}

// An entry counts only where its name stands between two semicolons, so ";AMSE;" does not select
// MSE. An empty string or a lone semicolon selects the first entry, but a name that matches
// nothing selects none.
INSTANTIATE_TEST_SUITE_P(Strings, MetricSelection,
                         testing::Values(SelectionCase{"OnlySsim", ";SSIM;", {1}},
                                         SelectionCase{"SemicolonOnly", ";", {0}},
                                         SelectionCase{"Empty", "", {0}},
                                         SelectionCase{"ListOrderNotStringOrder", ";MSE;PSNR;", {0, 2}},
                                         SelectionCase{"SubstringNeedsBothSemicolons", ";AMSE;", {3}},
                                         SelectionCase{"CaseMatters", ";psnr;", {}}),
                         [](const auto& info) { return info.param.name; });

TEST(MetricTree, ChecksTheFirstItemWhenTheSelectionNamesNone) {
  test_support::TempDir dir;
  // Empty files will do: the tree only asks whether a plug-in is present and does not load it.
  WriteText(dir.File("a.so"), "");
  WriteText(dir.File("c.so"), "");
  const std::vector<MetricListEntry> list = {{"A", "a.so"}, {"B", "b.so"}, {"C", "c.so"}, {"D", "../c.so"}};
  auto items = MetricTree(list, dir.Path(), ";X;");
  ASSERT_EQ(items.size(), 2u);  // only plug-ins present in the folder, never a path
  // Here an unmatched name falls back to the first item, whereas SelectedMetricPositions returns
  // nothing for it.
  EXPECT_TRUE(items[0].checked);
  EXPECT_FALSE(items[1].checked);
  items = MetricTree(list, dir.Path(), ";C;");
  EXPECT_FALSE(items[0].checked);
  EXPECT_TRUE(items[1].checked);
  items[0].checked = true;
  EXPECT_EQ(SelectionString(items), ";A;C;");
}

class PluginHost : public testing::Test {
 protected:
  void SetUp() override {
    // Each test gets its own folder with real plug-ins, so it can write its own Metrics.ini beside
    // them.
    for (const char* name : {"metric_psnr.so", "metric_ssim.so"})
      std::filesystem::copy_file(std::string(QUALITYCMP_PLUGIN_DIR) + "/" + name, dir_.File(name));
  }
  test_support::TempDir dir_;
  std::vector<std::string> messages_;
  std::function<void(const std::string&)> record_ = [this](const std::string& m) { messages_.push_back(m); };
};

TEST_F(PluginHost, AMissingPluginIsReportedOnceAndKeepsItsPosition) {
  WriteText(dir_.File("Metrics.ini"), "PSNR\nmetric_psnr.so\nGone\nmetric_gone.so\nSSIM\nmetric_ssim.so\n");
  MetricPluginHost host;
  host.Load(dir_.Path(), record_);
  ASSERT_EQ(host.Slots().size(), 3u);
  EXPECT_NE(host.Slots()[0].metric, nullptr);
  // The failed entry keeps an empty slot, so a slot's index stays the entry's place in the list
  // and SSIM remains at 2. Users of the slots must check for null.
  EXPECT_EQ(host.Slots()[1].metric, nullptr);
  EXPECT_NE(host.Slots()[2].metric, nullptr);
  EXPECT_EQ(messages_, std::vector<std::string>{"Can't load DLL! metric_gone.so"});
}

TEST_F(PluginHost, LoadsOnlyFromItsOwnFolder) {
  // This file exists and is a working plug-in, so only the rule about folders can refuse it. The
  // bare name libm.so.6 is one the system loader could find by its own search path.
  const std::string outside = std::string(QUALITYCMP_PLUGIN_DIR) + "/metric_psnr.so";
  WriteText(dir_.File("Metrics.ini"), "Abs\n" + outside + "\nRel\n../bin/metric_psnr.so\nBare\nlibm.so.6\n");
  MetricPluginHost host;
  host.Load(dir_.Path(), record_);
  ASSERT_EQ(host.Slots().size(), 3u);
  for (const auto& slot : host.Slots()) EXPECT_EQ(slot.metric, nullptr) << slot.name;
  // One message for each refused entry.
  EXPECT_EQ(messages_.size(), 3u);
}

TEST_F(PluginHost, HoldsMoreThanAHundredEntries) {
  std::string text;
  // All 150 entries name the same file, and each still gets a slot of its own.
  for (int k = 0; k < 150; ++k) text += "P" + std::to_string(k) + "\nmetric_psnr.so\n";
  WriteText(dir_.File("Metrics.ini"), text);
  MetricPluginHost host;
  host.Load(dir_.Path(), record_);
  ASSERT_EQ(host.Slots().size(), 150u);
  EXPECT_NE(host.Slots()[149].metric, nullptr);
  host.Free();
  EXPECT_TRUE(host.Slots().empty());
}

}  // namespace
