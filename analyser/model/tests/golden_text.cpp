/*
 * Runs each golden row: parses the stream it names, then compares one element's text, closed and
 * open, character for character.
 */
#include "analyser/model/tests/golden_text.h"

#include "analyser/model/tests/parsed_stream.h"

namespace model_test {

TEST_P(ElementGolden, DescribesTheElementExactlyClosedAndOpen) {
  const GoldenText& c = GetParam();
  ParsedStream parsed(c.fixture, c.order ? c.order() : DefaultProbeOrder());
  // An index past the end stops the row here, before GetElement is asked for it.
  ASSERT_LT(c.index, parsed.store.Count());
  ASSERT_EQ(parsed.store.GetKind(c.index), c.kind);
  const CSyntaxElement& element = *parsed.store.GetElement(c.index);
  EXPECT_EQ(Text(element, false), c.closed);
  EXPECT_EQ(Text(element, true), c.open ? c.open : c.closed);
  EXPECT_FALSE(element.IsOpen());
}

}  // namespace model_test
