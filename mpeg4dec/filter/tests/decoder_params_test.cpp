// The decoder's parameter set on its own: the nine rows as clients see
// them, what a commit stores and tells the filter, and the option block
// built from the values.

#include <gtest/gtest.h>

#include "mpeg4dec/filter/decoder_params.h"

namespace {

using namespace mpeg4dec;
using namespace decoder_params;

// Stands in for the filter that embeds the set.
struct FakeOwner : IUnknown, IDecoderParamsOwner {
  // Every interface is refused, and the caller's pointer is cleared first if there is one, so
  // nothing can be reached through this owner.
  HRESULT QueryInterface(REFIID, void** ppv) override {
    if (ppv) *ppv = nullptr;
    return E_NOINTERFACE;
  }
  // The counts are constants because the fixture owns the object as a plain member. No number of
  // Release calls may delete it.
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }
  // Records the deinterlace value of each commit, then copies the whole block to the target if one
  // is set. A commit is therefore recorded even when nothing stores it, which lets a test tell
  // being told from being stored.
  void OnDecoderParamsCommitted(const tagMpeg4DecoderParams& values) override {
    commits.push_back(values.deinterlace);
    if (target) *target = values;
  }
  std::vector<uint32_t> commits;
  // Where committed values go. Null means they are heard but dropped.
  tagMpeg4DecoderParams* target = nullptr;
};

class DecoderParamsTest : public ::testing::Test {
 protected:
  // The target is set before the reset, so that whatever the reset hands to the owner lands in the
  // struct the tests read.
  void SetUp() override {
    owner.target = &values;
    ASSERT_EQ(set.ResetToDefaults(), S_OK);
  }

  // The number goes in through lVal whatever the type says. The 32-bit integer members of a
  // VARIANT share their storage, so a VT_UI4 or VT_INT reader sees the same bits. Tests that look
  // at the struct afterwards call ApplyChanges first.
  HRESULT Set(const GUID& id, VARTYPE vt, int32_t value) {
    VARIANT v;
    VariantInit(&v);
    v.vt = vt;
    v.lVal = value;
    return set.SetValue(&id, &v);
  }

  // The declaration order matters: the set is built with the addresses of the owner and the
  // struct, so both must be constructed before it and outlive it.
  FakeOwner owner;
  tagMpeg4DecoderParams values{};
  CMpeg4DecoderParams set{&owner, &owner, &values};
};

struct Row {
  const char* name;
  GUID id;
  VARTYPE vt;
  int32_t defaultValue;
  std::vector<const char*> valueNames;
  int32_t maximum;  // of the range; -1 for none
};

// Row i is compared with the i-th id the set reports, and each name and list entry must match
// exactly. An entry's place in its list is also the value it stands for, so "VMR" under
// Deinterlace is 3.
const Row kRows[] = {
    {"Skip mode", kSkipMode, VT_UI4, 3,
     {"Decode all frames", "Decode I, P - frames", "Decode only I - frames", "Obey quality messages"}, -1},
    {"Error recelience mode", kErrorMode, VT_UI4, 0, {"Skip till intra", "Decode anyway"}, -1},
    {"Post processing", kPostProcessing, VT_INT, 0, {"Off", "On"}, -1},
    {"Deblock strength (%)", kDeblockStrength, VT_INT, 100, {}, 200},
    {"Brightness", kBrightness, VT_I4, 128, {}, 255},
    {"Contrast", kContrast, VT_I4, 128, {}, 255},
    {"Display OSD", kOsd, VT_INT, 0, {"Off", "On"}, -1},
    {"Deinterlace", kDeinterlace, VT_UI4, 0, {"None", "Vertical filter", "Field interpolation", "VMR", "Auto"}, -1},
    {"IDCT precision", kIdctPrecision, VT_UI4, 1, {"Integer", "Float"}, -1},
};

TEST_F(DecoderParamsTest, NineRowsInRegistrationOrderWithTheirNamesTypesDefaultsAndLists) {
  int32_t count = 0;
  // With no array the call gives only the count and answers S_FALSE. The second call fills the
  // array and answers S_OK.
  ASSERT_EQ(set.GetParamIDs(&count, nullptr), S_FALSE);
  ASSERT_EQ(count, 9);
  std::vector<GUID> ids(9);
  ASSERT_EQ(set.GetParamIDs(&count, ids.data()), S_OK);
  for (size_t i = 0; i < std::size(kRows); ++i) {
    const Row& row = kRows[i];
    SCOPED_TRACE(row.name);
    EXPECT_EQ(ids[i], row.id);
    IParamConfig* param = nullptr;
    ASSERT_EQ(set.GetParamConfig(&row.id, &param), S_OK);
    Bstr name;
    param->GetName(name.Out());
    EXPECT_EQ(name.Utf8(), row.name);
    Variant value;
    ASSERT_EQ(param->GetValue(&value, TRUE), S_OK);
    EXPECT_EQ(value.Get().vt, row.vt);
    EXPECT_EQ(value.Get().lVal, row.defaultValue);
    int32_t n = 0;
    // The same two steps as for the ids: first the count alone, then the arrays sized from it. A
    // row without named values gives 0 and skips the second call.
    param->GetValidValues(&n, nullptr, nullptr);
    ASSERT_EQ(size_t(n), row.valueNames.size());
    const size_t listed = static_cast<size_t>(n);
    std::vector<VARIANT> listedValues(listed);
    std::vector<BSTR> listedNames(listed);
    if (n > 0) param->GetValidValues(&n, listedValues.data(), listedNames.data());
    for (size_t k = 0; k < listed; ++k) {
      EXPECT_EQ(listedValues[k].lVal, int32_t(k));
      EXPECT_EQ(BstrToUtf8(listedNames[k]), row.valueNames[k]);
      // The listed names and values belong to the caller, so each is freed once it has been
      // compared.
      SysFreeString(listedNames[k]);
      VariantClear(&listedValues[k]);
    }
    // Tries both ends of the range and one step past each. For a maximum of 200, 0 and 200 are
    // taken while 201 and -1 are refused.
    if (row.maximum >= 0) {
      EXPECT_TRUE(SUCCEEDED(Set(row.id, row.vt, 0)));
      EXPECT_TRUE(SUCCEEDED(Set(row.id, row.vt, row.maximum)));
      EXPECT_EQ(Set(row.id, row.vt, row.maximum + 1), E_INVALIDARG);
      EXPECT_EQ(Set(row.id, row.vt, -1), E_INVALIDARG);
    }
    param->Release();
  }
}

TEST_F(DecoderParamsTest, AFreshSetHoldsTheDefaultsInItsStruct) {
  EXPECT_EQ(values.skipMode, 3u);
  EXPECT_EQ(values.errorMode, 0u);
  EXPECT_EQ(values.postProcessing, 0);
  EXPECT_EQ(values.deblockStrength, 100);
  EXPECT_EQ(values.brightness, 128);
  EXPECT_EQ(values.contrast, 128);
  EXPECT_EQ(values.osd, 0);
  EXPECT_EQ(values.deinterlace, 0u);
  EXPECT_EQ(values.idctPrecision, 1u);
}

// A refused value leaves nothing pending: the commit that follows succeeds, and all three fields
// still hold their defaults.
TEST_F(DecoderParamsTest, ValuesOutsideTheirRangeAreRefusedBeforeTheFilterHears) {
  EXPECT_EQ(Set(kDeblockStrength, VT_INT, 201), E_INVALIDARG);
  EXPECT_EQ(Set(kBrightness, VT_I4, 256), E_INVALIDARG);
  EXPECT_EQ(Set(kContrast, VT_I4, -1), E_INVALIDARG);
  EXPECT_EQ(set.ApplyChanges(nullptr), S_OK);
  EXPECT_EQ(values.deblockStrength, 100);
  EXPECT_EQ(values.brightness, 128);
  EXPECT_EQ(values.contrast, 128);
}

// Skip mode goes from 3 to 0, error mode from 0 to 1 and deblocking from 100 to 0, so each check
// proves a store. Post processing and OSD are already 0, so reading them back would show nothing.
TEST_F(DecoderParamsTest, TheComparisonProgramsIntValuesAreStoredForUnsignedRows) {
  ASSERT_TRUE(SUCCEEDED(Set(kSkipMode, VT_INT, 0)));
  ASSERT_TRUE(SUCCEEDED(Set(kErrorMode, VT_INT, 1)));
  ASSERT_TRUE(SUCCEEDED(Set(kPostProcessing, VT_INT, 0)));
  ASSERT_TRUE(SUCCEEDED(Set(kDeblockStrength, VT_INT, 0)));
  ASSERT_TRUE(SUCCEEDED(Set(kOsd, VT_INT, 0)));
  ASSERT_EQ(set.ApplyChanges(nullptr), S_OK);
  EXPECT_EQ(values.skipMode, 0u);
  EXPECT_EQ(values.errorMode, 1u);
  EXPECT_EQ(values.deblockStrength, 0);
}

TEST_F(DecoderParamsTest, ACommitHandsTheFilterTheNewValuesToStore) {
  // Drops whatever was recorded during SetUp, so that only the two commits below are compared.
  owner.commits.clear();
  owner.target = nullptr;
  ASSERT_TRUE(SUCCEEDED(Set(kDeinterlace, VT_UI4, 3)));
  ASSERT_EQ(set.ApplyChanges(nullptr), S_OK);
  // With no target the struct keeps its 0 although 3 was committed: storing is the owner's job,
  // not the set's.
  EXPECT_EQ(values.deinterlace, 0u);
  owner.target = &values;
  ASSERT_TRUE(SUCCEEDED(Set(kDeinterlace, VT_UI4, 4)));
  ASSERT_EQ(set.ApplyChanges(nullptr), S_OK);
  EXPECT_EQ(owner.commits, (std::vector<uint32_t>{3, 4}));
  EXPECT_EQ(values.deinterlace, 4u);
}

TEST(DecoderOptionsTest, AreBuiltFromTheCommittedValuesWithTheSkipModeGiven) {
  tagMpeg4DecoderParams p{};
  p.postProcessing = 5;
  p.deblockStrength = 150;
  p.osd = 1;
  p.deinterlace = 2;
  p.errorMode = 1;
  p.skipMode = 3;
  p.brightness = 100;
  p.contrast = 90;
  p.idctPrecision = 0;
  DecoderOptions previous{};
  // The parameters have no such field, so 77 can reach the result only from the previous block.
  previous.bDropRate = 77;
  const DecoderOptions o = BuildDecoderOptions(p, BaseSkipMode(p), previous);
  // Post processing is passed on as a switch: the 5 set above arrives as 1.
  EXPECT_EQ(o.postProcessing, 1u);
  EXPECT_EQ(o.deblockingStrength, 150);
  EXPECT_EQ(o.onScreenDisplay, 1u);
  // Skip mode 3, "Obey quality messages", has 0 as its base, while 2 passes through unchanged
  // below.
  EXPECT_EQ(o.skipMode, 0u);
  EXPECT_EQ(o.errorMode, 1u);
  EXPECT_EQ(o.deinterlaceMode, 2u);
  EXPECT_EQ(o.idctPrecision, 0u);
  EXPECT_EQ(o.brightness, 100);
  EXPECT_EQ(o.contrast, 90);
  EXPECT_EQ(o.bDropRate, 77u);
  p.skipMode = 2;
  EXPECT_EQ(BaseSkipMode(p), 2u);
}

}  // namespace
