/*
 * Checks a whole parameter set through IModuleConfig: listing, lookup, the path from pending to
 * applied, discarding, resetting and the notification of sinks. A value set by GUID waits in its
 * parameter until ApplyChanges passes the changed ids to the owner's callback, and sinks hear of
 * them after the owner has succeeded. The test sets record each owner callback in calls and may
 * answer through hook, while RecordingSink records what a sink receives. Tests that look at one
 * operation's callbacks clear calls first or look at the last entry, because earlier commits are
 * recorded there as well.
 */
#include <gtest/gtest.h>

#include "moduleconfig/tests/helpers.h"

namespace moduleconfig_test {
namespace {

using namespace decoder;

// The order in which the decoder set registers its parameters. Id listings and callbacks follow
// it, so moving a registration breaks these comparisons.
const std::vector<GUID> kDecoderOrder = {kSkipMode, kErrorMode,  kPostProcessing, kDeblockStrength, kBrightness,
                                         kContrast, kDisplayOsd, kDeinterlace,    kIdctPrecision};

TEST(ModuleConfig, ParamIDsCountProtocol) {
  Owned<DecoderSet> set;
  std::vector<GUID> ids(9, GUID_NULL);
  // One less than the nine parameters, so the call must report the needed count and write no id.
  int32_t count = 8;
  EXPECT_EQ(set->GetParamIDs(&count, ids.data()), S_FALSE);
  EXPECT_EQ(count, 9);
  EXPECT_EQ(ids[0], GUID_NULL) << "a short array is left untouched";
  count = 0;
  EXPECT_EQ(set->GetParamIDs(&count, nullptr), S_FALSE);
  EXPECT_EQ(count, 9);
  EXPECT_EQ(set->GetParamIDs(&count, ids.data()), S_OK);
  EXPECT_EQ(ids, kDecoderOrder);
  EXPECT_EQ(set->GetParamIDs(nullptr, ids.data()), E_POINTER);
}

// The two sets differ in the answer SetValue gives for an unknown GUID, while the other lookups
// answer alike in both, as the loop checks.
TEST(ModuleConfig, LookupOfGuidsItDoesNotHave) {
  Owned<DecoderSet> decoderSet;
  Owned<DemuxSet> demuxSet;
  const GUID unknown = MakeGuid("{11111111-2222-3333-4444-555555555555}");
  VARIANT one = Int(VT_I4, 1);
  EXPECT_EQ(decoderSet->SetValue(&unknown, &one), E_UNEXPECTED);
  EXPECT_EQ(demuxSet->SetValue(&unknown, &one), E_INVALIDARG) << "the demultiplexer's build answers so";
  for (IModuleConfig* config : std::initializer_list<IModuleConfig*>{decoderSet.set, demuxSet.set}) {
    // Starting from 99 shows that a failed read clears the caller's value instead of leaving it as
    // it was.
    VARIANT out = Int(VT_I4, 99);
    EXPECT_EQ(config->GetValue(&unknown, &out), E_INVALIDARG);
    EXPECT_EQ(out.vt, VT_EMPTY);
    EXPECT_EQ(out.llVal, 0);
    // A non-null start value, never dereferenced, proves that the failing call writes null to the
    // output.
    IParamConfig* p = reinterpret_cast<IParamConfig*>(1);
    EXPECT_EQ(config->GetParamConfig(&unknown, &p), E_INVALIDARG);
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(config->GetParamConfig(nullptr, &p), E_INVALIDARG);
    EXPECT_EQ(config->HasParam(&unknown), S_FALSE);
    EXPECT_EQ(config->HasParam(nullptr), E_POINTER);
    EXPECT_EQ(config->SetValue(nullptr, &one), E_POINTER);
  }
  EXPECT_EQ(decoderSet->HasParam(&kContrast), S_OK);
}

TEST(ModuleConfig, ValueSetByGuidStaysPendingUntilApplied) {
  Owned<DecoderSet> set;
  RecordingSink sink;
  set->AddNotifySink(&sink);
  VARIANT zero = Int(VT_INT, 0);
  VARIANT anyway = Int(VT_INT, 1);
  // What the comparison program sets before it runs a graph.
  for (const GUID* id : {&kPostProcessing, &kDeblockStrength, &kDisplayOsd, &kSkipMode})
    ASSERT_TRUE(SUCCEEDED(set->SetValue(id, &zero)));
  // S_FALSE is still a success: the VT_INT was converted to the parameter's own type. The loop
  // above therefore tests with SUCCEEDED and not for S_OK.
  ASSERT_EQ(set->SetValue(&kErrorMode, &anyway), S_FALSE);
  EXPECT_EQ(Committed(set.set, kDeblockStrength), 100);
  EXPECT_EQ(set->values.skipMode, 3u);

  ASSERT_EQ(set->ApplyChanges(nullptr), S_OK);
  EXPECT_EQ(set->values.deblockStrength, 0);
  EXPECT_EQ(set->values.skipMode, 0u);
  EXPECT_EQ(set->values.errorMode, 1u);
  // The calls above set kSkipMode last, yet it comes first here: the list is built by walking the
  // parameters, not by remembering the calls.
  const std::vector<GUID> changed = {kSkipMode, kErrorMode, kPostProcessing, kDeblockStrength, kDisplayOsd};
  ASSERT_EQ(set->calls.size(), 1u);
  EXPECT_EQ(set->calls[0], changed) << "in registration order";
  ASSERT_EQ(sink.calls.size(), 1u);
  EXPECT_EQ(sink.calls[0], changed);
  set->RemoveNotifySink(&sink);
}

TEST(ModuleConfig, ApplyWithNothingPendingStillNotifies) {
  Owned<DecoderSet> decoderSet;
  Owned<DemuxSet> demuxSet;
  RecordingSink sink;
  decoderSet->AddNotifySink(&sink);
  ASSERT_EQ(decoderSet->ApplyChanges(nullptr), S_OK);
  ASSERT_EQ(decoderSet->calls.size(), 1u);
  EXPECT_TRUE(decoderSet->calls[0].empty());
  EXPECT_EQ(sink.calls.size(), 1u);
  ASSERT_EQ(demuxSet->ApplyChanges(nullptr), S_OK);
  // Of the 17 demultiplexer parameters 14 are read-only and 3 writable, so with nothing pending
  // the callback still gets 14 ids.
  EXPECT_EQ(demuxSet->calls[0].size(), 14u) << "read-only values always take part";
}

TEST(ModuleConfig, FailingOwnerKeepsChangesPendingAndTellsNoSink) {
  Owned<DecoderSet> set;
  RecordingSink sink;
  set->AddNotifySink(&sink);
  set->hook = [](int32_t, const GUID*, VARIANT* error) {
    if (error) {
      error->vt = VT_BSTR;
      error->bstrVal = BstrFromUtf8("refused");
    }
    return E_ACCESSDENIED;
  };
  // Contrast is set before brightness on purpose, so that the expected order below can only come
  // from registration.
  VARIANT v = Int(VT_I4, 10);
  set->SetValue(&kContrast, &v);
  set->SetValue(&kBrightness, &v);
  Variant error;
  EXPECT_EQ(set->ApplyChanges(&error), E_ACCESSDENIED);
  EXPECT_EQ(BstrToUtf8(error.Get().bstrVal), "refused") << "the owner may explain in the error value";
  EXPECT_TRUE(sink.calls.empty());
  // The failed apply must leave the changed flags set, otherwise this second call would pass an
  // empty list.
  EXPECT_EQ(set->ApplyChanges(nullptr), E_ACCESSDENIED);
  ASSERT_EQ(set->calls.size(), 2u);
  EXPECT_EQ(set->calls[1], set->calls[0]) << "the same parameters again";
  EXPECT_EQ(set->calls[0], (std::vector<GUID>{kBrightness, kContrast}));
  set->hook = nullptr;
  EXPECT_EQ(set->ApplyChanges(nullptr), S_OK);
  EXPECT_EQ(set->values.contrast, 10);
  set->RemoveNotifySink(&sink);
}

TEST(ModuleConfig, ThrowingSinkFailsTheApplyAfterTheChangesTookEffect) {
  Owned<DecoderSet> set;
  RecordingSink first, throwing, last;
  throwing.throws = true;
  // Sinks are called in the order they were added, which puts one before and one after the
  // throwing sink.
  for (RecordingSink* s : {&first, &throwing, &last}) set->AddNotifySink(s);
  VARIANT v = Int(VT_UI4, 1);
  set->SetValue(&kIdctPrecision, &v);
  EXPECT_EQ(set->ApplyChanges(nullptr), E_FAIL);
  EXPECT_EQ(set->values.idctPrecision, 1u);
  EXPECT_EQ(first.calls.size(), 1u);
  EXPECT_EQ(throwing.calls.size(), 1u);
  EXPECT_TRUE(last.calls.empty()) << "sinks after the failing one are not called";
  throwing.throws = false;
  // The owner had accepted the value before the sink threw, so the retry has no ids left to pass.
  // The last sink thus never hears of kIdctPrecision.
  ASSERT_EQ(set->ApplyChanges(nullptr), S_OK);
  EXPECT_TRUE(set->calls.back().empty()) << "the changed flags were already cleared";
}

TEST(ModuleConfig, ThrowingOwnerGivesTheFramesStatus) {
  Owned<DecoderSet> set;
  set->hook = [](int32_t, const GUID*, VARIANT*) -> HRESULT { throw std::runtime_error("owner failed"); };
  EXPECT_EQ(set->ApplyChanges(nullptr), E_UNEXPECTED) << "nothing succeeded before the exception";
  EXPECT_EQ(set->ResetToDefaults(), E_FAIL) << "the resets before it succeeded";
}

TEST(ModuleConfig, DiscardBringsTheValuesInEffectBack) {
  Owned<DecoderSet> set;
  VARIANT v = Int(VT_UI4, 4);
  set->SetValue(&kDeinterlace, &v);
  ASSERT_EQ(set->DiscardChanges(), S_OK);
  EXPECT_EQ(Pending(set.set, kDeinterlace), 0);
  // Discarding calls the owner as well, with the ids of the parameters it brought back.
  EXPECT_EQ(set->calls.back(), std::vector<GUID>{kDeinterlace});
  ASSERT_EQ(set->DiscardChanges(), S_OK);
  EXPECT_TRUE(set->calls.back().empty()) << "nothing left to discard";
}

TEST(ModuleConfig, ResetPutsEveryWritableDefaultIntoEffect) {
  Owned<DecoderSet> set;
  VARIANT v = Int(VT_I4, 7);
  ComPtr<IParamConfig> p = Param(set.set, kBrightness);
  // A direct commit puts 7 into the field, while the contrast set next stays pending. The reset
  // thus has to replace both kinds of value.
  p->SetValue(&v, TRUE);
  set->SetValue(&kContrast, &v);
  // The commit above has already recorded a callback, so it is dropped to make calls[0] the
  // reset's.
  set->calls.clear();
  ASSERT_EQ(set->ResetToDefaults(), S_OK);
  EXPECT_EQ(set->values.brightness, 128);
  EXPECT_EQ(Pending(set.set, kContrast), 128);
  EXPECT_EQ(set->calls[0], kDecoderOrder);

  set->hook = [](int32_t, const GUID*, VARIANT*) { return E_FAIL; };
  // The commit stores 7 before it asks the owner, so the field changes although the hook fails.
  // The reset that follows then leaves the field at 7 and only the pending value at 128.
  p->SetValue(&v, TRUE);
  EXPECT_EQ(set->ResetToDefaults(), E_FAIL);
  EXPECT_EQ(Pending(set.set, kBrightness), 128) << "the defaults stay pending";
  EXPECT_EQ(set->values.brightness, 7);
}

TEST(ModuleConfig, ResetOfOnlyReadOnlyParametersNotifiesWithNone) {
  Owned<EmptySet> empty;
  RecordingSink sink;
  empty->AddNotifySink(&sink);
  ASSERT_EQ(empty->ResetToDefaults(), S_OK);
  ASSERT_EQ(sink.calls.size(), 1u);
  EXPECT_TRUE(sink.calls[0].empty());
  Owned<DemuxSet> demuxSet;
  // Writing the struct field directly gives a read-only parameter a value other than its default
  // 0, so a reset that touched it would show.
  demuxSet->values.videoTrackId = 3;
  ASSERT_EQ(demuxSet->ResetToDefaults(), S_OK);
  EXPECT_EQ(demuxSet->calls[0].size(), 3u) << "only the three switches";
  EXPECT_EQ(demuxSet->values.videoTrackId, 3);
}

TEST(ModuleConfig, SinksAreListedPerAddAndRemovedTogether) {
  Owned<DecoderSet> set;
  RecordingSink twice, never;
  set->AddNotifySink(&twice);
  set->AddNotifySink(nullptr);
  // Added twice, the sink is told twice per apply, and a single removal drops both entries. The
  // null added in between is not called, and removing a sink that was never added still answers
  // S_OK.
  set->AddNotifySink(&twice);
  set->ApplyChanges(nullptr);
  EXPECT_EQ(twice.calls.size(), 2u);
  EXPECT_EQ(set->RemoveNotifySink(&never), S_OK);
  EXPECT_EQ(set->RemoveNotifySink(&twice), S_OK);
  set->ApplyChanges(nullptr);
  EXPECT_EQ(twice.calls.size(), 2u);
}

TEST(ModuleConfig, ClassIdAndDirtyState) {
  Owned<DecoderSet> set;
  CLSID clsid;
  ASSERT_EQ(set->GetClassID(&clsid), S_OK);
  EXPECT_EQ(clsid, kClsid);
  VARIANT v = Int(VT_I4, 1);
  set->SetValue(&kContrast, &v);
  set->ApplyChanges(nullptr);
  // Even after an applied change the set reports itself as not dirty.
  EXPECT_EQ(set->IsDirty(), S_FALSE);
}

}  // namespace
}  // namespace moduleconfig_test
