// The MPEG-4 visual parsers in the mutation loop.

#include <gtest/gtest.h>

#include "spl/mpeg4/mpeg4_stream_descriptor.h"
#include "spl/tests/mpeg4_run.h"
#include "spl/tests/mutation.h"
#include "spl/tests/mutation_runs.h"

namespace {

using namespace spl_test;

// Layers and VOPs are announced only when valid; a layer never has a
// resolution of 0 (VOP times divide by it).
class Checker : public MutantEventChecker {
 public:
  using MutantEventChecker::MutantEventChecker;

 protected:
  void Check(const SPL::BaseEvent& event) override {
    if (auto* vop = dynamic_cast<const SPL::BaseEventParser<SPL_MPEG4::MPEG4HdrVidObjPlane>*>(&event)) {
      EXPECT_TRUE(vop->GetHeader()->IsValid());
    }
    if (auto* vol = dynamic_cast<const SPL::BaseEventParser<SPL_MPEG4::MPEG4HdrVidObjLayer>*>(&event)) {
      EXPECT_TRUE(vol->GetHeader()->IsValid());
      EXPECT_NE(vol->GetHeader()->vop_time_increment_resolution, 0);
    }
  }
};

std::vector<MutationTarget> Targets() {
  std::vector<MutationTarget> targets;
  for (const char* fixture : {"es_mpeg4.m4v", "es_mpeg4_dp.m4v", "es_mpeg4_mpeg_quant.m4v"}) {
    targets.push_back({fixture, "Plain", &RunMutantWhole<Mpeg4Processor, Checker>});
    targets.push_back({fixture, "InPlace", &RunMutantInPieces<Mpeg4InPlace, Checker>});
    targets.push_back({fixture, "Probe", &RunMutantProbe<SPL_MPEG4::MPEG4StreamDescriptor>});
  }
  return targets;
}

INSTANTIATE_TEST_SUITE_P(Mpeg4, ParserMutation, testing::ValuesIn(Targets()), MutationTargetName);

}  // namespace
