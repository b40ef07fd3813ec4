// The main window's smaller parts: window placement in the registry, the
// stream information text and the overhead figure, the help file's place,
// the About box and the worker thread.

#include <gtest/gtest.h>

#include <fmt/printf.h>

#include <QCoreApplication>
#include <QLabel>
#include <QTest>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "analyser/model/text_format.h"
#include "analyser/shell/about_dlg.h"
#include "analyser/shell/help.h"
#include "analyser/shell/parse_thread.h"
#include "analyser/shell/stream_info.h"
#include "analyser/shell/tests/parsed_fixture.h"
#include "analyser/shell/tests/store_builder.h"
#include "analyser/shell/window_placement.h"
#include "platform/registry/registry.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_data.h"

namespace {

using shell_test::Packet;
using shell_test::StoreBuilder;
using test_support::ScopedRegistry;

// Feeds edge values to the window placement functions, takes a rectangle through the registry and
// back, and checks the stream texts, the help path, the About box and ParseThread. The overhead
// tests first use hand-built stores with small sums, then parse fixture files and compare
// OverheadText() with a payload counted directly from the file's bytes by ListedPayloadOfPacks()
// or ListedPayloadOfBytes(). Those two take only the list of streams from the parsed store. The
// ParseThread tests rely on the result arriving through the owner's event loop: it is handled only
// while that loop runs, and a Stop() before then drops it.
struct RestoreCase {
  const char* name;
  WindowEdges edges;
  QRect expected;
};

class RestoredRectTest : public testing::TestWithParam<RestoreCase> {};

TEST_P(RestoredRectTest, GivesTheOuterRectangleToShow) {
  EXPECT_EQ(RestoredRect(GetParam().edges), GetParam().expected);
}

// The edges are left, top, right and bottom, the result is x, y, width and height: 40 to 1240
// gives 1200. Reversed edges count by their distance, so 900 to 200 gives 700. A right or bottom
// edge below 100 discards all four values for a fixed rectangle. The extreme edges are 4294967295
// apart, more than an int holds, so the width is capped at QWIDGETSIZE_MAX.
INSTANTIATE_TEST_SUITE_P(
    Table, RestoredRectTest,
    testing::Values(RestoreCase{"Defaults", WindowEdges{}, QRect(0, 0, 700, 500)},
                    RestoreCase{"Stored", WindowEdges{40, 30, 1240, 830}, QRect(40, 30, 1200, 800)},
                    RestoreCase{"LeftBeyondRightStillPositive", WindowEdges{900, 30, 200, 830}, QRect(900, 30, 700, 800)},
                    RestoreCase{"RightBelow100", WindowEdges{10, 10, 99, 600}, QRect(0, 0, 1000, 700)},
                    RestoreCase{"BottomBelow100", WindowEdges{10, 10, 900, -5}, QRect(0, 0, 1000, 700)},
                    RestoreCase{"ExtremeEdgesDoNotOverflow", WindowEdges{INT32_MIN, 0, INT32_MAX, 500},
                                QRect(INT32_MIN, 0, QWIDGETSIZE_MAX, 500)}),
    [](const auto& info) { return std::string(info.param.name); });

struct ScreenCase {
  const char* name;
  QRect outer;
  QRect expected;
};

class PlaceOnScreenTest : public testing::TestWithParam<ScreenCase> {};

// A 1920 x 1040 work area below a 40-pixel panel; the window's minimum is
// 1000 x 430.
TEST_P(PlaceOnScreenTest, KeepsTheWindowOnTheAvailableArea) {
  EXPECT_EQ(PlaceOnScreen(GetParam().outer, QRect(0, 40, 1920, 1040), QSize(1000, 430)), GetParam().expected);
}

// The size is fitted first, raised to the minimum and cut to the area, then the position is moved
// as little as needed. The area ends at x 1920 and y 1080, so a window 1280 wide can start at 640
// at most, and one 800 high at 280.
INSTANTIATE_TEST_SUITE_P(
    Table, PlaceOnScreenTest,
    testing::Values(ScreenCase{"FittingStaysAsStored", QRect(100, 80, 1280, 800), QRect(100, 80, 1280, 800)},
                    ScreenCase{"PastTheRightMovesIn", QRect(1500, 80, 1280, 800), QRect(640, 80, 1280, 800)},
                    ScreenCase{"UnderThePanelMovesDown", QRect(100, 0, 1280, 800), QRect(100, 40, 1280, 800)},
                    ScreenCase{"OnAScreenNoLongerThereComesBack", QRect(-3000, 2000, 1280, 800),
                               QRect(0, 280, 1280, 800)},
                    ScreenCase{"TallerThanTheScreenShrinks", QRect(100, 40, 1280, 5000), QRect(100, 40, 1280, 1040)},
                    ScreenCase{"NeverBelowTheMinimum", QRect(100, 80, 300, 200), QRect(100, 80, 1000, 430)},
                    ScreenCase{"ExtremeRectangleDoesNotOverflow", QRect(INT32_MIN, 0, QWIDGETSIZE_MAX, 500),
                               QRect(0, 40, 1920, 500)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WindowPlacement, AWindowLargerThanTheScreenStartsAtItsCorner) {
  // The minimum width of 1000 wins over the 800 available, while the height is cut from 900 to
  // 600. With no room to fit the width, the left edge is kept on the screen and the right one runs
  // over.
  EXPECT_EQ(PlaceOnScreen(QRect(50, 60, 1100, 900), QRect(0, 0, 800, 600), QSize(1000, 430)), QRect(0, 0, 1000, 600));
}

TEST(WindowPlacement, SavedRectangleComesBackAsExactDecimalTexts) {
  ScopedRegistry registry;
  EXPECT_EQ(RestoredRect(LoadWindowEdges()), QRect(0, 0, 700, 500)) << "no key: the defaults";
  // Edges are stored, not sizes: right is -2147483647 + 1100 = -2147482547 and bottom is 25 + 640
  // = 665. QRect::right() and bottom() would each give one less.
  ASSERT_TRUE(SaveWindowPlacement(QRect(-2147483647, 25, 1100, 640)));
  EXPECT_EQ(RegReadString(HKEY_CURRENT_USER, kWindowPlacementKey, "Left"), "-2147483647") << "not cut to 10 characters";
  EXPECT_EQ(RegReadString(HKEY_CURRENT_USER, kWindowPlacementKey, "Right"), "-2147482547");
  EXPECT_EQ(RegReadString(HKEY_CURRENT_USER, kWindowPlacementKey, "Bottom"), "665");
  WindowEdges edges = LoadWindowEdges();
  EXPECT_EQ(edges.left, -2147483647);
  EXPECT_EQ(edges.top, 25);
  EXPECT_EQ(edges.right, -2147482547);
  EXPECT_EQ(edges.bottom, 665);
}

// Text without digits and text out of range end differently: "junk" replaces the default right
// edge of 700 with 0, while the oversized bottom leaves its default of 500 in place.
TEST(WindowPlacement, ReadsValuesByExactNameAsLeadingDigits) {
  ScopedRegistry registry;
  RegWriteString(HKEY_CURRENT_USER, kWindowPlacementKey, "Left", " 120px");
  RegWriteString(HKEY_CURRENT_USER, kWindowPlacementKey, "Right", "junk");
  RegWriteString(HKEY_CURRENT_USER, kWindowPlacementKey, "Bottom", "99999999999999999999");
  RegWriteString(HKEY_CURRENT_USER, kWindowPlacementKey, "top", "77");
  RegWriteDword(HKEY_CURRENT_USER, kWindowPlacementKey, "Top", 5);
  WindowEdges edges = LoadWindowEdges();
  EXPECT_EQ(edges.left, 120);
  EXPECT_EQ(edges.right, 0) << "no digits read as 0";
  EXPECT_EQ(edges.bottom, 500) << "out of range keeps the default";
  EXPECT_EQ(edges.top, 0) << "neither a differently cased name nor a number value counts";
}

TEST(StreamInfo, FourLinesWithGroupedNumbersAndNoBreakAfterTheLast) {
  // The third argument is the finished overhead text. When it is empty the line keeps its label
  // and tab, so the text has four lines either way.
  EXPECT_EQ(StreamInfoText(185871, "Video", "", 1234567),
            "FileSize:    \t185 871\nStreamType:\tVideo\nOverHead:\t\nCountPackets:\t1 234 567");
}

StreamTable TableOf(CAnalysisSession::StreamKind kind, std::initializer_list<uint16_t> keys) {
  StreamTable table;
  table.kind = kind;
  // The second field takes only the low byte of the key: 0xE0 stays 0xE0, while a PID such as
  // 0x100 becomes 0.
  for (uint16_t key : keys) table.entries.push_back(StreamEntry{key, static_cast<uint8_t>(key & 0xFF), 0, "ES"});
  return table;
}

TEST(Overhead, AProgramStreamsPayloadIsItsListedPesPacketsLessTheirHeaders) {
  CElementStore store;
  StoreBuilder(store)
      .Pack().Pes(0xE0, 0, {}, 2000, 5)  // 2006 - 14
      .Pack().Pes(0xC0, 0, {}, 500)      // not listed
      .Pes(0xE0, 0, {}, 1000)            // 1006 - 9
      .Pes(0xBF, 0, {}, 300);            // no header fields: 306 - 6
  // The listed payload is 1992 + 997 + 300 = 3289, and 5000 - 3289 = 1711. The packs and the whole
  // unlisted packet count as overhead.
  EXPECT_EQ(OverheadText(store, TableOf(CAnalysisSession::kStreamProgram, {0xE0, 0xBF}), 5000), "1 711 (34.22 %)");
}

TEST(Overhead, ASystemStreamsPayloadIsItsListedPacketsLessTheirHeaders) {
  CElementStore store;
  StoreBuilder(store).SystemPack().SystemPacket(0xE0, {}, 800, 12).SystemPacket(0xC0, {}, 99).SystemPack();
  // The listed packet is 6 + 800 bytes long with a 12-byte header, which leaves 794 of the 1000
  // bytes as payload.
  EXPECT_EQ(OverheadText(store, TableOf(CAnalysisSession::kStreamSystem, {0xE0}), 1000), "206 (20.60 %)");
}

TEST(Overhead, ATransportStreamsPayloadIsItsListedPidsPayloadLessThePesHeadersStartedInIt) {
  CElementStore store;
  StoreBuilder(store)
      .TsPacket(Packet(0x100).Start()).Pes(0xE0, 0, {}, 0, 5)  // 184 - 14
      .TsPacket(Packet(0x100).Field(7))                         // 176
      .TsPacket(Packet(0x200))                                  // not listed
      .TsPacket(Packet(0x200).Start()).Pes(0xBF)                // listed or not: - 6
      .Pat(1, 0x1000).TsPacket(Packet(0x100).Start()).Pes(0xE0)  // 184 - 9: the table between passed over
      .TsPacket(Packet(0x100).Field(183, false));               // no payload
  ASSERT_EQ(shell_test::Kinds(store), "1 2 1 1 1 2 1 14 2 1");
  // The sum is 170 + 176 - 6 + 175 = 515, and 1000 - 515 = 485. The PES packets here have length
  // 0, so the payload comes from the transport packets and not from the PES length.
  EXPECT_EQ(OverheadText(store, TableOf(CAnalysisSession::kStreamTransport, {0x100}), 1000), "485 (48.50 %)");
}

TEST(Overhead, OnlyMultiplexesHaveOneAndNothingParsedShowsNoShare) {
  CElementStore store;
  StoreBuilder(store).Pack();
  EXPECT_EQ(OverheadText(store, TableOf(CAnalysisSession::kStreamVideo, {}), 1000), std::nullopt);
  // With 0 bytes parsed there is nothing to divide by, so the text is the bare number without a
  // percentage.
  EXPECT_EQ(OverheadText(store, TableOf(CAnalysisSession::kStreamProgram, {}), 0), "0");
}

// The payload of the listed streams in the bytes of a program stream or an
// MPEG-1 system stream: each of their packets less its header (the start
// code, the length, stuffing, STD fields and time stamps of MPEG-1 packets,
// the flags and PES_header_data_length bytes of MPEG-2 ones).
int64_t ListedPayloadOfPacks(const std::vector<uint8_t>& file, const StreamTable& table) {
  int64_t payload = 0;
  size_t at = 0;
  // Each header is followed by its own length to the next start code, so the walk ends at the
  // first place without the 00 00 01 prefix.
  while (at + 6 <= file.size() && file[at] == 0 && file[at + 1] == 0 && file[at + 2] == 1) {
    const uint8_t* p = file.data() + at;
    const uint8_t code = p[3];
    if (code == 0xB9) break;  // end code
    if (code == 0xBA) {       // pack header, MPEG-2 or MPEG-1
      // The top bits 01 mark an MPEG-2 pack header: 14 bytes plus the stuffing counted in the low
      // three bits of its last byte, so a value of 0xFA there adds 2 and gives 16. An MPEG-1 one
      // has a fixed 12 bytes.
      at += (p[4] & 0xC0) == 0x40 ? 14 + (p[13] & 7) : 12;
      continue;
    }
    // The length field does not count the six bytes up to its own end: 07 EC is 2028, so the
    // packet takes 2034.
    const size_t size = 6 + (p[4] << 8 | p[5]);
    // A system header (0xBB) has a length field like a packet and is stepped over the same way,
    // but it carries no payload.
    if (code != 0xBB && table.HasStreamId(code)) {
      size_t header = 6;
      // Packets with these stream ids have data straight after the length field, so reading flags
      // or time stamps there would take payload for header.
      const bool fields = code != 0xBC && code != 0xBE && code != 0xBF && (code < 0xF0 || code > 0xF2) && code != 0xF8;
      // The top bits 10 mark MPEG-2 header fields, whose ninth byte gives the length of the rest:
      // 5 there makes a 14-byte header.
      if (fields && (p[6] & 0xC0) == 0x80) {
        header = 9 + p[8];
      } else if (fields) {
        while (p[header] == 0xFF) ++header;
        if ((p[header] & 0xC0) == 0x40) header += 2;
        // The high four bits tell a PTS alone (5 bytes) from PTS and DTS (10 bytes); otherwise a
        // single byte closes the header. For FF 60 20 21 after the length field, the stuffing byte
        // takes the header to 7, the two STD bytes to 9 and the PTS to 14.
        header += (p[header] >> 4) == 2 ? 5 : (p[header] >> 4) == 3 ? 10 : 1;
      }
      payload += static_cast<int64_t>(size - header);
    }
    at += size;
  }
  // The walk stops either at the end of the file or at the four-byte end code that closes it.
  // Anything earlier means a wrong length threw it off, and the payload would be too small.
  EXPECT_GE(at + 4, file.size()) << "the walk reached the end";
  return payload;
}

class OverheadOfPacks : public testing::TestWithParam<const char*> {};

TEST_P(OverheadOfPacks, IsWhatTheBytesDoNotCarryForTheListedStreams) {
  shell_test::ParsedFixture parsed(GetParam());
  const StreamTable table = BuildStreamTable(parsed.store, parsed.Kind());
  // With no streams listed the whole file would count as overhead, and the header arithmetic would
  // go untested.
  ASSERT_FALSE(table.entries.empty());
  const std::vector<uint8_t> file = test_support::ReadTestData(GetParam());
  // OverheadText() works from the bytes parsed, the count below from the whole file; the two can
  // agree only when these sizes are equal.
  ASSERT_EQ(parsed.session.BytesParsed(), static_cast<int64_t>(file.size()));
  const int64_t size = static_cast<int64_t>(file.size());
  const int64_t overhead = size - ListedPayloadOfPacks(file, table);
  EXPECT_EQ(OverheadText(parsed.store, table, parsed.session.BytesParsed()),
            FormatGroupedNumber(overhead) +
                fmt::sprintf(" (%3.2f %%)", static_cast<double>(overhead) * 100.0 / static_cast<double>(size)));
}

INSTANTIATE_TEST_SUITE_P(Fixtures, OverheadOfPacks,
                         testing::Values("ps_mp2.vob", "ps_ac3_lpcm.vob", "ps_h264.vob", "sys_mpeg1.mpg"),
                         [](const auto& info) {
                           std::string name = info.param;
                           // Test names may hold only letters, digits and underscores, so
                           // ps_mp2.vob becomes ps_mp2_vob.
                           std::replace(name.begin(), name.end(), '.', '_');
                           return name;
                         });

TEST(Overhead, AProgramStreamFixtureSpendsAFewPerCentOnItsHeaders) {
  shell_test::ParsedFixture parsed("ps_mp2.vob");
  const StreamTable table = BuildStreamTable(parsed.store, parsed.Kind());
  const std::optional<std::string> text = OverheadText(parsed.store, table, parsed.session.BytesParsed());
  ASSERT_TRUE(text.has_value());
  // The grouped number before the bracket contains blanks, so the reading starts after it: "1 711
  // (34.22 %)" gives 34.22.
  const double share = std::stod(text->substr(text->find('(') + 1));
  EXPECT_GT(share, 0.5) << *text;
  EXPECT_LT(share, 5.0) << *text;
}

// The payload a transport stream's bytes carry for the listed PIDs, less the
// PES headers their start packets begin with.
int64_t ListedPayloadOfBytes(const std::vector<uint8_t>& ts, const std::vector<uint16_t>& pids) {
  int64_t payload = 0;
  for (size_t at = 0; at + 188 <= ts.size(); at += 188) {
    const uint8_t* p = ts.data() + at;
    // The PID is 13 bits long; the three flag bits above it are masked off, so 41 00 gives 0x100.
    const uint16_t pid = static_cast<uint16_t>((p[1] & 0x1F) << 8 | p[2]);
    // The low bit says that the packet has a payload, the high one that it has an adaptation
    // field.
    const int control = p[3] >> 4 & 3;
    if (std::find(pids.begin(), pids.end(), pid) == pids.end() || (control & 1) == 0) continue;
    // The adaptation field's length byte does not count itself: a length of 7 puts the payload at
    // 4 + 1 + 7 = 12 and leaves 176 bytes.
    const size_t start = 4 + (control == 3 ? 1 + p[4] : 0);
    payload += 188 - static_cast<int64_t>(start);
    const uint8_t* pes = p + start;
    // The unit start flag is also set where a table section begins, so the 00 00 01 prefix has to
    // confirm a PES header. The bound of 9 bytes keeps the read of its length byte inside the
    // packet.
    if ((p[1] & 0x40) && start + 9 <= 188 && pes[0] == 0 && pes[1] == 0 && pes[2] == 1) payload -= 9 + pes[8];
  }
  return payload;
}

TEST(Overhead, ATransportStreamFixturesOverheadIsWhatItsBytesDoNotCarryForItsStreams) {
  shell_test::ParsedFixture parsed("ts_mpeg2_mp2.ts");
  const StreamTable table = BuildStreamTable(parsed.store, parsed.Kind());
  const std::vector<uint8_t> ts = test_support::ReadTestData("ts_mpeg2_mp2.ts");
  ASSERT_EQ(parsed.session.BytesParsed(), static_cast<int64_t>(ts.size()));
  const int64_t overhead = static_cast<int64_t>(ts.size()) - ListedPayloadOfBytes(ts, table.Keys());
  EXPECT_EQ(OverheadText(parsed.store, table, parsed.session.BytesParsed()),
            FormatGroupedNumber(overhead) +
                fmt::sprintf(" (%3.2f %%)", static_cast<double>(overhead) * 100.0 / static_cast<double>(ts.size())));
}

TEST(Help, IsThePageBesideTheProgramAndFailsWhenMissing) {
  test_support::TempDir dir;
  // The temporary directory is empty: the path is built without regard to whether the page exists,
  // and only opening it fails.
  EXPECT_EQ(HelpFilePath(QString::fromStdString(dir.Path())), QString::fromStdString(dir.File("Tanvore.html")));
  EXPECT_FALSE(OpenHelp(QString::fromStdString(dir.Path())));
}

TEST(AboutBox, NamesTheProductWithSixPictures) {
  CAboutDlg about;
  EXPECT_EQ(about.windowTitle(), "About Veloran Tenvara");
  EXPECT_EQ(about.findChild<QLabel*>("product")->text(), "Veloran Tenvara");
  EXPECT_TRUE(about.findChild<QLabel*>("version")->text().startsWith("Version "));
  for (int id = 133; id <= 138; ++id) EXPECT_NE(about.findChild<QLabel*>(QStringLiteral("id_%1").arg(id)), nullptr);
}

TEST(ParseThread, DeliversTheResultOnTheOwnersThreadAfterTheJob) {
  ParseThread worker;
  // A plain variable will do although the worker writes it: the worker is joined before the done
  // callback runs, and the wait below ends only after that callback.
  std::thread::id jobThread;
  std::thread::id doneThread;
  HRESULT delivered = E_FAIL;
  ASSERT_EQ(worker.Start(
                [&](std::stop_token) {
                  jobThread = std::this_thread::get_id();
                  return S_FALSE;
                },
                [&](HRESULT result) {
                  doneThread = std::this_thread::get_id();
                  delivered = result;
                }),
            S_OK);
  // Sleeping here would not be enough; the done callback needs this thread's event loop, which
  // qWaitFor keeps running.
  ASSERT_TRUE(QTest::qWaitFor([&] { return delivered == S_FALSE; }, 5000));
  EXPECT_NE(jobThread, std::this_thread::get_id());
  EXPECT_EQ(doneThread, std::this_thread::get_id());
  EXPECT_FALSE(worker.IsRunning()) << "joined before the result is handled";
}

TEST(ParseThread, StopEndsTheJobCooperativelyAndDropsItsResult) {
  ParseThread worker;
  // Both threads use the counter while the job runs, so it is atomic. The done flag is touched
  // only on this thread.
  std::atomic<int> steps{0};
  bool done = false;
  worker.Start(
      [&](std::stop_token stop) {
        while (!stop.stop_requested()) {
          ++steps;
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return S_OK;
      },
      [&](HRESULT) { done = true; });
  // Makes sure that the job is really running, so that Stop() has to end it and not merely prevent
  // its start.
  ASSERT_TRUE(QTest::qWaitFor([&] { return steps > 0; }, 5000));
  EXPECT_TRUE(worker.Stop());
  const int stepsAtStop = steps;
  // Lets the event loop handle anything still queued. An unchanged counter afterwards shows that
  // the job had ended when Stop() returned, and the flag shows that its result was dropped.
  QTest::qWait(20);
  EXPECT_EQ(steps, stepsAtStop);
  EXPECT_FALSE(done);
  EXPECT_FALSE(worker.Stop()) << "nothing runs any more";
}

TEST(ParseThread, AResultStillOnItsWayIsDroppedByAStop) {
  ParseThread worker;
  std::atomic<bool> returned{false};
  bool done = false;
  worker.Start(
      [&](std::stop_token) {
        returned = true;
        return S_FALSE;
      },
      [&](HRESULT) { done = true; });
  while (!returned) std::this_thread::yield();
  // The wait above yields without running the event loop, so the finished job's result cannot have
  // been handled before this call. Handling events afterwards would deliver it if Stop() had left
  // it queued.
  worker.Stop();
  QCoreApplication::processEvents();
  EXPECT_FALSE(done);
}

TEST(ParseThread, DestroyingItWhileAJobRunsJoinsIt) {
  // Declared outside the block so that it outlives the worker, whose job writes it during
  // destruction.
  std::atomic<bool> ended{false};
  {
    ParseThread worker;
    worker.Start(
        [&](std::stop_token stop) {
          while (!stop.stop_requested()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
          ended = true;
          return S_OK;
        },
        [](HRESULT) {});
  }
  // The job leaves its loop only on a stop request, so this holds only if the destructor both
  // asked for the stop and waited for the job to end.
  EXPECT_TRUE(ended);
}

}  // namespace
