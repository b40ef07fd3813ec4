// The saved file: its sections in every combination of the four check
// boxes, for an elementary, a program, a system and two transport streams;
// the edges of the elements section; writing the file in slices.

#include "analyser/shell/save_text.h"
#include "analyser/shell/save_writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "analyser/shell/stream_info.h"
#include "analyser/shell/tests/parsed_fixture.h"
#include "analyser/shell/tests/store_builder.h"
#include "analyser/shell/transport_checks.h"
#include "tests/support/decimal_comma.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_data.h"

namespace {

using shell_test::ParsedFixture;
using shell_test::StoreBuilder;

// The banners are spelled out here instead of being taken from the code under test, so a change in
// the saved layout makes the tests fail.
const std::string kTreeBanner = "=========================<<< Stream Tree >>>==========================\n\n";
const std::string kReportBanner = "============================<<< Report >>>============================\n\n";
const std::string kStreamBanner = "============================<<< Stream >>>============================\n\n";
// Ends with its own blank line, as does the text below, so the expected file adds nothing after
// the report.
const std::string kNoErrorsReport =
    "TS counters: \n        No errors\n\n"
    "Start indicators: \n        No errors\n\n"
    "Delta PCR: \n        No errors\n\n";
const std::string kNotTransportReport =
    "TS counters: \n            It is not transport stream!\n\n"
    "Start indicators: \n            It is not transport stream!\n\n"
    "Delta PCR: \n            It is not transport stream!\n\n";

// Holds bare pointers, and gtest copies it into the test parameters, so the texts must live as
// long as the program: literals or the constants above.
struct SavedFixture {
  const char* fixture;
  const char* tree;
  const char* report;
};

// The report pointers are taken while statics are initialised, which within one source file runs
// from top to bottom. Both report strings must therefore stay defined above this array. The trees
// also fix the order of programmes: in the last fixture #2 comes before #1.
const SavedFixture kSavedFixtures[] = {
    {"ves_mpeg2.m2v", "Elementary stream\n\n", kNotTransportReport.c_str()},
    {"ps_ac3.vob",
     "Program stream\n\n"
     "PES (ID = 0xE0(224))\n\tES (MPEG-2 Video)\n\n"
     "PES (ID = 0xBD(189) 0x80(128))\n\tES (AC3)\n\n",
     kNotTransportReport.c_str()},
    {"sys_mpeg1.mpg",
     "System stream\n\n"
     "SES (ID = 0xE0(224))\n\tES (MPEG-1 Video)\n\n"
     "SES (ID = 0xC0(192))\n\tES (Audio)\n\n",
     kNotTransportReport.c_str()},
    {"ts_mpeg2_mp2.ts",
     "Transport stream\n\n"
     "Program #1\n"
     "\tTS (PID = 0x100(256))\n\t\tPES (ID = 0xE0(224))\n\t\t\tES (MPEG-2 Video)\n\n"
     "\tTS (PID = 0x101(257))\n\t\tPES (ID = 0xC0(192))\n\t\t\tES (Audio)\n\n",
     kNoErrorsReport.c_str()},
    {"ts_two_programs.ts",
     "Transport stream\n\n"
     "Program #2\n"
     "\tTS (PID = 0x102(258))\n\t\tPES (ID = 0xE0(224))\n\t\t\tES (H264/AVC)\n\n"
     "\tTS (PID = 0x103(259))\n\t\tPES (ID = 0xC0(192))\n\t\t\tES (AAC)\n\n"
     "Program #1\n"
     "\tTS (PID = 0x100(256))\n\t\tPES (ID = 0xE0(224))\n\t\t\tES (MPEG-2 Video)\n\n"
     "\tTS (PID = 0x101(257))\n\t\tPES (ID = 0xC0(192))\n\t\t\tES (Audio)\n\n",
     kNoErrorsReport.c_str()},
};

// A fixture and one of the 16 combinations of the check boxes.
class SavedFile : public testing::TestWithParam<std::tuple<SavedFixture, int>> {};

// Puts the expected text together section by section, then compares it with two results: the
// string from StreamSaveText and the file that SaveTextWriter writes in slices. Both must agree
// with it, and so with each other.
TEST_P(SavedFile, HoldsTheCheckedSectionsInOrder) {
  const auto& [saved, boxes] = GetParam();
  ParsedFixture parsed(saved.fixture);
  // Some elements hidden, one opened: only the visible ones are written,
  // each in full.
  for (int64_t i = 2; i < parsed.store.Count(); i += 3) parsed.store.SetVisible(i, false);
  // Element 4 is not among the hidden ones (2, 5, 8 and so on), so the elements section has an
  // open element beside closed ones.
  parsed.store.OpenElement(4);

  const StreamTable table = BuildStreamTable(parsed.store, parsed.Kind());
  const std::vector<ProgramNode> programs = GroupPrograms(parsed.store, table);
  const bool transport = parsed.Kind() == CAnalysisSession::kStreamTransport;
  // The overhead is optional; a stream that has none contributes an empty text.
  const std::string overhead = OverheadText(parsed.store, table, parsed.session.BytesParsed()).value_or("");
  const std::string information = "FileName:  \t" + parsed.path + "\n" +
                                   StreamInfoText(std::filesystem::file_size(parsed.path),
                                                  parsed.session.GetStreamTypeName(), overhead, parsed.store.Count());
  // The report is handed over as a function that captures by reference, so the fixture, the table
  // and the flag must outlive the contents. It runs when the report section is written, not here.
  SaveContents contents{information, StreamTreeText(table, programs),
                        [&] { return ReportText(parsed.store, transport, table.Keys()); }};
  // One bit per box: 1 information, 2 tree, 4 elements, 8 report. For example, boxes = 5 asks for
  // information and elements.
  const SaveSections sections{(boxes & 1) != 0, (boxes & 2) != 0, (boxes & 4) != 0, (boxes & 8) != 0};

  std::string expected;
  if (sections.streamInfo) expected += information + "\n\n";
  if (sections.programTree) expected += kTreeBanner + saved.tree + "\n\n";
  // The report comes before the elements in the file, although its box is the last of the four.
  if (sections.report) expected += kReportBanner + saved.report;
  if (sections.visiblePackets) {
    expected += kStreamBanner;
    for (int64_t i = 0; i < parsed.store.Count(); ++i) {
      if (!parsed.store.IsVisible(i)) continue;
      CTextBlock block;
      // Describes the element in full even if it is closed, which is what the saved file has to
      // contain.
      parsed.store.DescribeOpen(i, &block);
      expected += TextBlockToString(block) + "\n";
    }
  }
  EXPECT_EQ(StreamSaveText(sections, contents, parsed.store), expected);

  // Written in slices, the file holds the very same bytes.
  test_support::TempDir dir;
  SaveTextWriter writer;
  ASSERT_TRUE(writer.Start(dir.File("saved.txt"), sections, contents, parsed.store));
  // The slice size counts elements. The loop goes on only for kMore, so a failed write ends it as
  // well and is then caught by the assertion.
  SaveTextWriter::Step step = SaveTextWriter::Step::kMore;
  while (step == SaveTextWriter::Step::kMore) step = writer.WriteSlice(7);
  ASSERT_EQ(step, SaveTextWriter::Step::kDone);
  const std::vector<uint8_t> bytes = test_support::ReadFileBytes(dir.File("saved.txt"));
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), expected);
  EXPECT_TRUE(parsed.store.IsOpen(4));
  // Element 3 was visible and closed, so with the elements box on it was written in full; that
  // must not leave it open in the window.
  EXPECT_FALSE(parsed.store.IsOpen(3)) << "closed elements stay closed";
}

// Five fixtures times 16 box combinations give 80 tests.
INSTANTIATE_TEST_SUITE_P(FixturesAndBoxes, SavedFile,
                         testing::Combine(testing::ValuesIn(kSavedFixtures), testing::Range(0, 16)),
                         [](const auto& info) {
                           // Names within a suite must be unique, so each bit adds its own suffix:
                           // boxes = 5 ends in "_Info_Packets", and 0, which adds none, gets
                           // "_Nothing".
                           std::string name = test_support::FixtureTestName(std::get<0>(info.param).fixture);
                           const int boxes = std::get<1>(info.param);
                           name += (boxes & 1) ? "_Info" : "";
                           name += (boxes & 2) ? "_Tree" : "";
                           name += (boxes & 4) ? "_Packets" : "";
                           name += (boxes & 8) ? "_Report" : "";
                           return boxes ? name : name + "_Nothing";
                         });

TEST(SavedText, ElementsAreWrittenFromTheFirstVerbatimAndInFull) {
  CElementStore store;
  // The percent signs would be changed or read missing arguments if the line were ever used as a
  // format string; it must come out as it went in.
  store.Append(0, std::make_unique<shell_test::LinesElement>(0, std::vector<std::string>{"rate = 100 % %s %d"}));
  store.Append(188, std::make_unique<shell_test::LinesElement>(188, std::vector<std::string>{"hidden"}));
  store.Append(376, std::make_unique<shell_test::LinesElement>(376, std::vector<std::string>{"last"}));
  // Hiding the middle element leaves offsets 0 and 376, and 376 is the 0x178 in the expected text.
  store.SetVisible(1, false);
  SaveSections sections{false, false, true, false};
  // Empty contents will do here: the other three boxes are off, so neither the texts nor the
  // report function are needed.
  EXPECT_EQ(StreamSaveText(sections, {}, store),
            kStreamBanner +
                "0x00000000 Element \nrate = 100 % %s %d \n\n"
                "0x00000178 Element \nlast \n\n");
  EXPECT_FALSE(store.IsOpen(0));
}

// Under a user's decimal-comma locale the saved numbers keep their point:
// the frame rate of a sequence header and a multiplex's overhead.
TEST(SavedText, NumbersKeepTheirPointUnderADecimalCommaLocale) {
  // Both fixtures are parsed before the locale changes, so what runs under the decimal comma is
  // the making and writing of the text. The first supplies a frame rate, the second an overhead.
  ParsedFixture parsed("ves_mpeg2.m2v");
  ParsedFixture multiplex("ts_mpeg2_mp2.ts");
  test_support::DecimalCommaNumbers commas;
  // Without a working comma locale the checks below would pass and prove nothing, so the test
  // stops here and says why.
  ASSERT_TRUE(commas.Active()) << commas.Why();
  const std::string overhead =
      OverheadText(multiplex.store, BuildStreamTable(multiplex.store, multiplex.Kind()), multiplex.session.BytesParsed())
          .value_or("");
  // Deliberately mixed: the elementary stream's information with the overhead text of the
  // multiplex, so that one file carries both kinds of number.
  SaveContents contents{StreamInfoText(std::filesystem::file_size(parsed.path), parsed.session.GetStreamTypeName(),
                                       overhead, parsed.store.Count()),
                        "", [] { return std::string(); }};
  test_support::TempDir dir;
  SaveTextWriter writer;
  ASSERT_TRUE(writer.Start(dir.File("saved.txt"), SaveSections{true, false, true, false}, contents, parsed.store));
  SaveTextWriter::Step step = SaveTextWriter::Step::kMore;
  while (step == SaveTextWriter::Step::kMore) step = writer.WriteSlice(64);
  ASSERT_EQ(step, SaveTextWriter::Step::kDone);
  const std::vector<uint8_t> bytes = test_support::ReadFileBytes(dir.File("saved.txt"));
  const std::string text(bytes.begin(), bytes.end());
  EXPECT_NE(text.find("frame_rate_code = 3 (25.000000)"), std::string::npos) << text.substr(0, 2000);
  EXPECT_EQ(text.find("25,000000"), std::string::npos);
  EXPECT_NE(overhead.find(" %)"), std::string::npos) << overhead;
  // Needed beside the comma check: it shows that the overhead has a fraction at all, since a whole
  // number would contain neither sign.
  EXPECT_NE(overhead.find('.'), std::string::npos) << overhead;
  EXPECT_EQ(overhead.find(','), std::string::npos) << overhead;
}

TEST(SavedText, OnlyTheBannerWhenNoElementIsVisible) {
  CElementStore store;
  SaveSections sections{false, false, true, false};
  // First with an empty store, then below with two elements that are both hidden: the result must
  // be the same.
  EXPECT_EQ(StreamSaveText(sections, {}, store), kStreamBanner);
  StoreBuilder(store).Pack().Pack();
  store.SetVisible(0, false);
  store.SetVisible(1, false);
  EXPECT_EQ(StreamSaveText(sections, {}, store), kStreamBanner);
}

TEST(SavedText, NoBoxesGiveAnEmptyFileAndTheReportIsMadeOnlyWhenWritten) {
  CElementStore store;
  // Counts the calls of the report function, to show that the report is made on demand.
  int reports = 0;
  SaveContents contents{"info", "tree", [&] {
                          ++reports;
                          return std::string("report");
                        }};
  EXPECT_EQ(StreamSaveText(SaveSections{false, false, false, false}, contents, store), "");
  EXPECT_EQ(reports, 0);
  // With only the report box on, the information and tree texts are left out although they are
  // given.
  EXPECT_EQ(StreamSaveText(SaveSections{false, false, false, true}, contents, store), kReportBanner + "report");
  EXPECT_EQ(reports, 1);
}

// Not even the title line that opens the trees of the fixtures above, such as "Transport stream",
// may appear.
TEST(SavedText, ATreeBeforeAnyRootIsEmpty) { EXPECT_EQ(StreamTreeText(StreamTable(), {}), ""); }

// A store of `count` one-line elements, the odd ones hidden.
void FillLines(CElementStore& store, int count) {
  for (int i = 0; i < count; ++i) {
    store.Append(i * 188, std::make_unique<shell_test::LinesElement>(i * 188, std::vector<std::string>{"line"}));
    if (i % 2) store.SetVisible(i, false);
  }
}

TEST(SaveTextWriter, WritesSliceBySliceWithItsProgressAndReportsAFileThatCannotBeMade) {
  test_support::TempDir dir;
  CElementStore store;
  FillLines(store, 10);
  int reports = 0;
  SaveContents contents{"info", "tree", [&] {
                          ++reports;
                          // Holds a line break and a percent sign, so the writer is also seen to
                          // pass report text on unchanged.
                          return std::string("a\nb % c\n");
                        }};
  const SaveSections all{true, true, true, true};
  SaveTextWriter writer;
  // Fails because the parent folder does not exist: Start does not create it. The next line fails
  // because the path is itself a folder.
  EXPECT_FALSE(writer.Start(dir.File("missing/saved.txt"), all, contents, store));
  EXPECT_FALSE(writer.Start(dir.Path(), all, contents, store)) << "a folder";
  EXPECT_EQ(reports, 0) << "no report is made for a file that cannot be opened";

  const std::string path = dir.File("saved.txt");
  // The same writer again: a failed Start must leave it ready for another.
  ASSERT_TRUE(writer.Start(path, all, contents, store));
  EXPECT_EQ(writer.ProgressPerMille(), 0);
  EXPECT_EQ(writer.WriteSlice(4), SaveTextWriter::Step::kMore);
  // 4 of 10 elements give 400 per mille. The odd elements are hidden, so hidden ones count towards
  // the slice and the progress too; otherwise four visible ones would already reach index 6.
  EXPECT_EQ(writer.ProgressPerMille(), 400);
  EXPECT_EQ(writer.WriteSlice(4), SaveTextWriter::Step::kMore);
  // Only two elements are left for a slice of four, and reaching the end within a slice gives
  // kDone at once, with no further empty slice.
  EXPECT_EQ(writer.WriteSlice(4), SaveTextWriter::Step::kDone);
  EXPECT_FALSE(writer.IsWriting());
  // The progress stays at its full value after the file is finished, although the writer is no
  // longer writing.
  EXPECT_EQ(writer.ProgressPerMille(), 1000);
  const std::vector<uint8_t> bytes = test_support::ReadFileBytes(path);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), StreamSaveText(all, contents, store));
  // One report for the file and one for the StreamSaveText call just above; the slices must not
  // make it again.
  EXPECT_EQ(reports, 2);
}

TEST(SaveTextWriter, AnUnfinishedFileIsRemovedWhenAbandoned) {
  test_support::TempDir dir;
  CElementStore store;
  FillLines(store, 10);
  const std::string path = dir.File("saved.txt");
  {
    // Lives in a block of its own, so that its destructor has run before the last check of the
    // test.
    SaveTextWriter writer;
    ASSERT_TRUE(writer.Start(path, SaveSections{false, false, true, false}, {}, store));
    // Three of ten elements are written, so the file is incomplete when it is abandoned.
    ASSERT_EQ(writer.WriteSlice(3), SaveTextWriter::Step::kMore);
    writer.Abandon();
    EXPECT_FALSE(writer.IsWriting());
    EXPECT_FALSE(std::filesystem::exists(path));
    // Started again on the same path after Abandon and then left unfinished, so this time the
    // destructor has to remove the file.
    ASSERT_TRUE(writer.Start(path, SaveSections{false, false, true, false}, {}, store));
  }
  EXPECT_FALSE(std::filesystem::exists(path)) << "nor is one left when the writer goes";
}

}  // namespace
