// Transport packets are listed as records whose element is made when a
// pointer to it is asked for. When the system has no memory left for that
// element, what the window computes over the whole store (stream table,
// programmes, report, saved file, searches) still gives what it gives with
// memory: nothing already listed is lost and nothing crashes.

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <cstdint>
#include <string>
#include <vector>

#include "analyser/model/element_arena.h"
#include "analyser/shell/element_search.h"
#include "analyser/shell/save_text.h"
#include "analyser/shell/stream_table.h"
#include "analyser/shell/tests/parsed_fixture.h"
#include "analyser/shell/transport_checks.h"

namespace {

using shell_test::ParsedFixture;

struct NoMemoryForPages {
  NoMemoryForPages() { element_pages::RefuseForTest(true); }
  ~NoMemoryForPages() { element_pages::RefuseForTest(false); }
};

std::string SearchText(CElementStore& store, const char* text) {
  ElementTextSearch search;
  search.StartText(text, {});
  ElementTextSearch::Outcome outcome;
  while ((outcome = search.RunSlice(store)) == ElementTextSearch::Outcome::kRunning) {
  }
  return fmt::format("{}: {} line {}\n", text, search.FoundIndex(), search.FoundLine());
}

// Every whole-store result of the window, as one text.
std::string WholeStoreText(CElementStore& store, CAnalysisSession::StreamKind kind) {
  const StreamTable table = BuildStreamTable(store, kind);
  const std::vector<ProgramNode> programs = GroupPrograms(store, table);
  const SaveContents contents{"", StreamTreeText(table, programs),
                              [&] { return ReportText(store, true, table.Keys()); }};
  std::string text = StreamSaveText(SaveSections{false, true, true, true}, contents, store);
  text += fmt::format("at offset 5000: {}\n", FindElementAtOffset(store, 5000));
  text += SearchText(store, "Counter = 9");
  return text;
}

TEST(NoMemoryForPacketElements, WholeStoreResultsStayWhatTheyAreWithMemory) {
  ParsedFixture parsed("ts_two_programs.ts");
  ASSERT_EQ(parsed.Kind(), CAnalysisSession::kStreamTransport);
  const int64_t count = parsed.store.Count();
  const std::string withMemory = WholeStoreText(parsed.store, parsed.Kind());
  ASSERT_NE(withMemory.find("Program #"), std::string::npos) << withMemory.substr(0, 2000);
  ASSERT_EQ(withMemory.find(": -1"), std::string::npos) << "the searches find nothing";

  NoMemoryForPages refused;
  // The refusal reaches the packets' elements: one is not made.
  int64_t unmade = -1;
  for (int64_t i = 0; i < count && unmade < 0; ++i)
    if (parsed.store.GetKind(i) == kKindTSPacket && !parsed.store.GetElement(i)) unmade = i;
  ASSERT_GE(unmade, 0);

  EXPECT_EQ(WholeStoreText(parsed.store, parsed.Kind()), withMemory);
  EXPECT_EQ(parsed.store.Count(), count);
}

}  // namespace
