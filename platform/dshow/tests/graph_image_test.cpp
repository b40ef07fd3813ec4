// The saved-graph text on its own: what is written reads back the same,
// and anything that is not a whole image is refused.

#include <gtest/gtest.h>

#include "platform/dshow/errors.h"
#include "platform/dshow/graph/graph_image.h"
#include "tests/support/decimal_comma.h"

namespace {

// Checks the text form of a filter graph by formatting and parsing it, with no real filters or
// graph involved. Sample builds an image with awkward names, bytes and empty fields, and two tests
// send it through FormatGraphImage and ParseGraphImage and compare the result. The refusals are a
// table: each entry joins ready-made lines into a text that breaks the format, and one
// parameterized test expects the same error for each. ManyFilters serves both sides of the filter
// limit.
GraphImage Sample() {
  GraphImage image;
  GraphImageFilter source;
  source.clsid = MakeGuid("{E436EBB5-524F-11CE-9F53-0020AF0BA770}");
  // The space after \x01 ends the hex escape; followed directly by the "a" of "and", it would be
  // read as the single byte 0x1A.
  source.name = "/clips/a \"quoted\" \\ name\twith\ncontrols\x01 and Größe.mp4";
  source.source = source.name;
  GraphImageFilter demux;
  demux.clsid = MakeGuid("{5B0E5C0A-3D0F-4F41-9E47-8C3E2A8D7F10}");
  demux.name = "demux";
  demux.params = std::vector<uint8_t>{0x00, 0xFF, 0x7F, 0x80};
  GraphImageFilter empty;
  empty.clsid = MakeGuid("{6C2D7E1B-4A8F-4B3C-A0D5-9F1E3B7C2D21}");
  // Set but empty, which is not the same as unset: this filter gets a params line and the first
  // filter gets none. That is why the line count below has 2 for params.
  empty.params = std::vector<uint8_t>{};
  image.filters = {source, demux, empty};
  GraphImageConnection c;
  c.from = 0;
  c.to = 1;
  c.fromPin = "Output";
  // The space checks that a pin name is kept as one word when the line is split.
  c.toPin = "In put";
  c.major = MakeGuid("{E436EB83-524F-11CE-9F53-0020AF0BA770}");
  GraphImageConnection d = c;
  // Indexes count from 0 here, while the text numbers filters from 1 and refuses a connection from
  // 0.
  d.from = 1;
  d.to = 2;
  d.format = {1, 2, 3, 0xAB};
  image.connections = {c, d};
  return image;
}

TEST(GraphImage, WhatIsWrittenReadsBackTheSame) {
  const GraphImage image = Sample();
  const std::string text = FormatGraphImage(image);
  GraphImage back;
  ASSERT_EQ(ParseGraphImage(text, &back), S_OK) << text;
  // Fatal, because the loop below indexes three entries whatever was parsed.
  ASSERT_EQ(back.filters.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(back.filters[i].clsid, image.filters[i].clsid);
    EXPECT_EQ(back.filters[i].name, image.filters[i].name);
    EXPECT_EQ(back.filters[i].source, image.filters[i].source);
    EXPECT_EQ(back.filters[i].params, image.filters[i].params);
  }
  ASSERT_EQ(back.connections.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    const GraphImageConnection &a = image.connections[i], &b = back.connections[i];
    EXPECT_EQ(b.from, a.from);
    EXPECT_EQ(b.to, a.to);
    EXPECT_EQ(b.fromPin, a.fromPin);
    EXPECT_EQ(b.toPin, a.toPin);
    EXPECT_EQ(b.major, a.major);
    EXPECT_EQ(b.subtype, a.subtype);
    EXPECT_EQ(b.formatType, a.formatType);
    EXPECT_EQ(b.format, a.format);
  }
  // One line per item: the controls in the name are escaped.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1 + 3 + 1 + 2 + 2 + 1);  // head, filters, source, params, connections, end
  // The last four characters must be the end line, so nothing may follow it.
  EXPECT_EQ(text.rfind("end\n"), text.size() - 4);
}

// A user's decimal comma changes nothing in a saved graph.
TEST(GraphImage, IsWrittenAndReadAlikeUnderADecimalCommaLocale) {
  // Formatted before the locale object exists, so it is the reference text.
  const std::string plain = FormatGraphImage(Sample());
  test_support::DecimalCommaNumbers commas;
  // Without this the test would pass without testing anything on a machine where the locale could
  // not be switched.
  ASSERT_TRUE(commas.Active()) << commas.Why();
  const std::string text = FormatGraphImage(Sample());
  EXPECT_EQ(text, plain);
  GraphImage back;
  ASSERT_EQ(ParseGraphImage(text, &back), S_OK) << text;
  EXPECT_EQ(back.filters.size(), 3u);
  EXPECT_EQ(back.connections.size(), 2u);
}

TEST(GraphImage, WindowsLineEndsAndBlankLinesAreRead) {
  GraphImage image;
  // Blank lines may even follow the end line; other text there is refused, as the textAfterEnd
  // case shows.
  EXPECT_EQ(ParseGraphImage("VELORAN FILTER GRAPH 1\r\n\r\nfilter 1 {5B0E5C0A-3D0F-4F41-9E47-8C3E2A8D7F10} \"x\"\r\nend\r\n\n",
                            &image),
            S_OK);
  EXPECT_EQ(image.filters.size(), 1u);
}

struct BadImage {
  const char* name;
  std::string text;
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in BadImage's namespace.
// Without it a failing case would be printed as raw bytes.
void PrintTo(const BadImage& c, std::ostream* os) { *os << c.name; }

class RefusedImage : public testing::TestWithParam<BadImage> {};

TEST_P(RefusedImage, IsAnInvalidFileFormat) {
  GraphImage image;
  // A parser that cleared the image before finding the error would leave 0 filters here.
  image.filters.resize(1);  // left alone on failure
  EXPECT_EQ(ParseGraphImage(GetParam().text, &image), VFW_E_INVALID_FILE_FORMAT);
  EXPECT_EQ(image.filters.size(), 1u);
}

// These strings are constructed at start-up in the order they are written, and ManyFilters and
// kBad read them during that same start-up, so they must stay above kBad.
const std::string kHead = "VELORAN FILTER GRAPH 1\n";
const std::string kFilter1 = "filter 1 {5B0E5C0A-3D0F-4F41-9E47-8C3E2A8D7F10} \"a\"\n";
const std::string kFilter2 = "filter 2 {6C2D7E1B-4A8F-4B3C-A0D5-9F1E3B7C2D21} \"b\"\n";
const std::string kGuids =
    "{E436EB83-524F-11CE-9F53-0020AF0BA770} {00000000-0000-0000-0000-000000000000} "
    "{00000000-0000-0000-0000-000000000000}";

// Numbers the filters 1 to count without a gap, so that the count is the one thing that can be
// wrong with the text.
std::string ManyFilters(size_t count) {
  std::string text = kHead;
  for (size_t i = 1; i <= count; ++i)
    text += "filter " + std::to_string(i) + " {5B0E5C0A-3D0F-4F41-9E47-8C3E2A8D7F10} \"a\"\n";
  return text + "end\n";
}

// Most entries are one step from a readable text: lastLineCut lacks just the final newline, and
// badClass is one digit short. tooLarge uses blank lines, which are allowed in themselves; the 23
// bytes of kHead and 4 of the end line put it 27 bytes over the limit.
const BadImage kBad[] = {
    {"empty", ""},
    {"otherFirstLine", "VELORAN FILTER GRAPH 2\nend\n"},
    {"structuredStorage", std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + "\nend\n"},
    {"noEnd", kHead + kFilter1},
    {"lastLineCut", kHead + kFilter1 + "end"},
    {"lineCut", kHead + "filter 1 {5B0E5C0A-3D0F-4F41-9E47-8C3E2A8D7F10} \"a\n"},
    {"textAfterEnd", kHead + "end\nfilter 1 {5B0E5C0A-3D0F-4F41-9E47-8C3E2A8D7F10} \"a\"\n"},
    {"unknownLine", kHead + "render 1\nend\n"},
    {"filterOutOfOrder", kHead + kFilter2 + "end\n"},
    {"filterRepeated", kHead + kFilter1 + kFilter1 + "end\n"},
    {"filterZero", kHead + "filter 0 {5B0E5C0A-3D0F-4F41-9E47-8C3E2A8D7F10} \"a\"\nend\n"},
    {"badClass", kHead + "filter 1 {5B0E5C0A-3D0F-4F41-9E47-8C3E2A8D7F1} \"a\"\nend\n"},
    {"badEscape", kHead + "filter 1 {5B0E5C0A-3D0F-4F41-9E47-8C3E2A8D7F10} \"\\q\"\nend\n"},
    {"cutEscape", kHead + "filter 1 {5B0E5C0A-3D0F-4F41-9E47-8C3E2A8D7F10} \"\\x4\"\nend\n"},
    {"missingWord", kHead + "filter 1 {5B0E5C0A-3D0F-4F41-9E47-8C3E2A8D7F10}\nend\n"},
    {"extraWord", kHead + "filter 1 {5B0E5C0A-3D0F-4F41-9E47-8C3E2A8D7F10} \"a\" x\nend\n"},
    {"sourceFirst", kHead + "source \"/a\"\n" + kFilter1 + "end\n"},
    {"sourceTwice", kHead + kFilter1 + "source \"/a\"\nsource \"/b\"\nend\n"},
    {"paramsOddHex", kHead + kFilter1 + "params ABC\nend\n"},
    {"paramsNotHex", kHead + kFilter1 + "params GG\nend\n"},
    {"connectToUnlisted", kHead + kFilter1 + kFilter2 + "connect 1 \"o\" 3 \"i\" " + kGuids + " -\nend\n"},
    {"connectFromZero", kHead + kFilter1 + kFilter2 + "connect 0 \"o\" 2 \"i\" " + kGuids + " -\nend\n"},
    {"connectNumberNotNumber", kHead + kFilter1 + kFilter2 + "connect 1x \"o\" 2 \"i\" " + kGuids + " -\nend\n"},
    {"connectBadFormat", kHead + kFilter1 + kFilter2 + "connect 1 \"o\" 2 \"i\" " + kGuids + " 0\nend\n"},
    {"connectWithoutFormat", kHead + kFilter1 + kFilter2 + "connect 1 \"o\" 2 \"i\" " + kGuids + "\nend\n"},
    {"paramsAfterConnect",
     kHead + kFilter1 + kFilter2 + "connect 1 \"o\" 2 \"i\" " + kGuids + " -\nparams 00\nend\n"},
    {"tooManyFilters", ManyFilters(kMaxGraphImageFilters + 1)},
    {"tooLarge", kHead + std::string(kMaxGraphImageBytes, '\n') + "end\n"},
};
// The exact limit is accepted; the tooManyFilters case above refuses one more.
TEST(GraphImage, AsManyFiltersAsAllowedAreRead) {
  GraphImage image;
  EXPECT_EQ(ParseGraphImage(ManyFilters(kMaxGraphImageFilters), &image), S_OK);
  EXPECT_EQ(image.filters.size(), kMaxGraphImageFilters);
}

INSTANTIATE_TEST_SUITE_P(Cases, RefusedImage, testing::ValuesIn(kBad),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
