/*
 * Checks that a bit mask of refused decoder tools becomes one comma-separated text, ordered by
 * annex and empty for an empty mask.
 */
#include "mainprog/backend/graph/decoder_refusals.h"

#include <gtest/gtest.h>

namespace {

using mpeg4dec::ToolBit;
using mpeg4dec::UnsupportedTool;

struct ToolsCase {
  const char* name;
  uint32_t tools;
  const char* text;
};

class RefusedToolsTexts : public ::testing::TestWithParam<ToolsCase> {};

TEST_P(RefusedToolsTexts, NameEveryToolWithItsAnnexInTheOrderOfTheAnnexes) {
  EXPECT_EQ(RefusedToolsText(GetParam().tools), GetParam().text);
}

// In "Two", Annex J must precede Annex T whichever way the mask was put together. Bit 20 has no
// name, so its number is printed.
INSTANTIATE_TEST_SUITE_P(
    Masks, RefusedToolsTexts,
    ::testing::Values(
        ToolsCase{"None", 0, ""},
        ToolsCase{"Two", ToolBit(UnsupportedTool::ModifiedQuantisation) | ToolBit(UnsupportedTool::DeblockingFilter),
                  "deblocking filter (Annex J), modified quantisation (Annex T)"},
        // A tool a newer decoder names and this program does not know.
        ToolsCase{"Unknown", ToolBit(UnsupportedTool::PbFrames) | (1u << 20), "PB-frames (Annex G, M), tool 20"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
