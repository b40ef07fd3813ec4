/*
 * Checks single parameters as a client sees them through IParamConfig, and the effect of their
 * calls on the owning set. Two tables drive the conversion, range and name lookup cases; the other
 * tests cover commits, read-only values, named values, lifetime and texts. A parameter keeps a
 * pending value of its own, while its committed value lives in the owner's struct, so many tests
 * read both through GetValue and also look at set->values. An ApplyChanges after the step under
 * test shows through the recorded ids whether the changed flag was set.
 */
#include <gtest/gtest.h>

#include "moduleconfig/tests/helpers.h"

namespace moduleconfig_test {
namespace {

using namespace decoder;

// One row of the SetValue table. When text is not null it replaces value, whose member is then
// left empty.
struct SetCase {
  const char* name;
  GUID id;
  VARIANT value;  // a BSTR value is given as text
  const char* text;
  HRESULT hr;
  int64_t pending;  // afterwards; the committed value never moves
};

class ParamSetValue : public testing::TestWithParam<SetCase> {};

// Each row runs on a fresh set, so the pending value expected after a refusal is the parameter's
// default.
TEST_P(ParamSetValue, ConvertsChecksAndKeepsTheValuePending) {
  const SetCase& c = GetParam();
  Owned<DecoderSet> set;
  ComPtr<IParamConfig> p = Param(set.set, c.id);
  int64_t committed = Committed(set.set, c.id);
  Variant value;
  if (c.text) value = Variant(std::string_view(c.text));
  else *value.Ptr() = c.value;
  EXPECT_EQ(p->SetValue(value.Ptr(), FALSE), c.hr);
  EXPECT_EQ(Pending(set.set, c.id), c.pending);
  EXPECT_EQ(Committed(set.set, c.id), committed);
  // The apply that follows passes only changed parameters to the owner: one id if the value was
  // accepted, none if it was refused.
  set->calls.clear();
  ASSERT_EQ(set->ApplyChanges(nullptr), S_OK);
  ASSERT_EQ(set->calls.size(), 1u);
  EXPECT_EQ(set->calls[0].size(), SUCCEEDED(c.hr) ? 1u : 0u) << "only an accepted value is a change";
}

// S_OK means the value already had the parameter's type, S_FALSE that it was converted. The range
// is checked before the conversion, so "abc" gives E_INVALIDARG for the ranged kDeblockStrength
// but DISP_E_TYPEMISMATCH for kSkipMode, which has no range. Both ends of a range belong to it: 0
// and 200 pass, 201 does not. Named values do not restrict anything, so 7 is accepted for
// kSkipMode although its list ends at 3.
INSTANTIATE_TEST_SUITE_P(
    Table, ParamSetValue,
    testing::Values(SetCase{"IntIntoUI4IsConverted", kSkipMode, Int(VT_INT, 1), nullptr, S_FALSE, 1},
                    SetCase{"UI4IntoUI4IsTakenAsIs", kSkipMode, Int(VT_UI4, 2), nullptr, S_OK, 2},
                    SetCase{"NegativeIntoUI4Overflows", kSkipMode, Int(VT_INT, -1), nullptr, DISP_E_OVERFLOW, 3},
                    SetCase{"DecimalText", kSkipMode, {}, "2", S_FALSE, 2},
                    SetCase{"WordIsNoNumber", kSkipMode, {}, "abc", DISP_E_TYPEMISMATCH, 3},
                    SetCase{"ValueOutsideTheListIsAccepted", kSkipMode, Int(VT_UI4, 7), nullptr, S_OK, 7},
                    SetCase{"RangeLowEnd", kDeblockStrength, Int(VT_INT, 0), nullptr, S_OK, 0},
                    SetCase{"RangeHighEnd", kDeblockStrength, Int(VT_INT, 200), nullptr, S_OK, 200},
                    SetCase{"AboveTheRange", kDeblockStrength, Int(VT_INT, 201), nullptr, E_INVALIDARG, 100},
                    SetCase{"BelowTheRange", kBrightness, Int(VT_I4, -1), nullptr, E_INVALIDARG, 128},
                    SetCase{"TextIntoRangedInt", kDeblockStrength, {}, "12", S_FALSE, 12},
                    SetCase{"UnconvertibleIsOutsideTheRange", kDeblockStrength, {}, "abc", E_INVALIDARG, 100},
                    SetCase{"RealRoundsIntoI4", kBrightness, {}, "2.6", S_FALSE, 3}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Param, PendingValueIsSeparateFromTheValueInEffect) {
  Owned<DecoderSet> set;
  ComPtr<IParamConfig> p = Param(set.set, kSkipMode);
  VARIANT two = Int(VT_UI4, 2);
  ASSERT_EQ(p->SetValue(&two, FALSE), S_OK);
  Variant pending, committed;
  p->GetValue(&pending, FALSE);
  p->GetValue(&committed, TRUE);
  EXPECT_EQ(pending.Get().ulVal, 2u);
  // The struct field still holds the default 3, since a set without commit writes only the pending
  // value.
  EXPECT_EQ(committed.Get().ulVal, 3u);
  EXPECT_EQ(set->values.skipMode, 3u) << "the filter sees nothing before the change is applied";
}

TEST(Param, CommitStoresAtOnceAndTellsTheOwner) {
  Owned<DecoderSet> set;
  ComPtr<IParamConfig> p = Param(set.set, kSkipMode);
  VARIANT one = Int(VT_INT, 1);
  // The commit succeeds and the owner accepts it, so the result is that of the conversion from
  // VT_INT to VT_UI4.
  EXPECT_EQ(p->SetValue(&one, TRUE), S_FALSE);
  EXPECT_EQ(set->values.skipMode, 1u);
  ASSERT_EQ(set->calls.size(), 1u);
  EXPECT_EQ(set->calls[0], std::vector<GUID>{kSkipMode});
  set->calls.clear();
  // An apply is the way to see the changed flag from outside: an empty id list means it is clear.
  set->ApplyChanges(nullptr);
  EXPECT_TRUE(set->calls[0].empty()) << "a successful commit leaves nothing pending";
}

TEST(Param, CommitReportsTheOwnersFailureAndStaysChanged) {
  Owned<DecoderSet> set;
  set->hook = [](int32_t, const GUID*, VARIANT*) { return E_FAIL; };
  ComPtr<IParamConfig> p = Param(set.set, kDeinterlace);
  VARIANT three = Int(VT_UI4, 3);
  // The field is written before the owner is asked, and a refusal does not roll it back. The
  // caller gets the owner's E_FAIL in place of the conversion's result.
  EXPECT_EQ(p->SetValue(&three, TRUE), E_FAIL);
  EXPECT_EQ(set->values.deinterlace, 3u) << "the field already holds the new value";
  set->hook = nullptr;
  set->calls.clear();
  set->ApplyChanges(nullptr);
  EXPECT_TRUE(set->calls[0].empty()) << "a commit does not set the changed flag";
}

TEST(Param, ReadOnlyParameterRefusesValuesAndReportsTheCommittedOne) {
  Owned<DemuxSet> set;
  // The owner changes a read-only value by writing its struct field. The parameter keeps a pointer
  // to that field and so reports 2 without being told.
  set->values.videoTrackId = 2;
  ComPtr<IParamConfig> p = Param(set.set, demux::kVideoTrackId);
  VARIANT five = Int(VT_UI1, 5);
  EXPECT_EQ(p->SetValue(&five, FALSE), E_ACCESSDENIED);
  EXPECT_EQ(p->SetValue(&five, TRUE), E_ACCESSDENIED);
  // For a read-only parameter the flag makes no difference, because GetValue reads the field in
  // both cases. The pending copy still holds the default.
  for (BOOL committed : {FALSE, TRUE}) {
    Variant v;
    ASSERT_EQ(p->GetValue(&v, committed), S_OK);
    EXPECT_EQ(v.Get().vt, VT_UI1);
    EXPECT_EQ(v.Get().bVal, 2);
  }
}

TEST(Param, DefaultsOfAFreshDecoderSet) {
  Owned<DecoderSet> set;
  const DecoderParams& v = set->values;
  EXPECT_EQ(v.skipMode, 3u);
  EXPECT_EQ(v.deblockStrength, 100);
  EXPECT_EQ(v.brightness, 128);
  EXPECT_EQ(v.contrast, 128);
  EXPECT_EQ(v.idctPrecision, 1u);
  EXPECT_EQ(v.errorMode + v.deinterlace + uint32_t(v.postProcessing + v.osd), 0u);
  Variant def;
  ASSERT_EQ(Param(set.set, kBrightness)->GetDefaultValue(&def), S_OK);
  EXPECT_EQ(def.Get().vt, VT_I4);
  EXPECT_EQ(def.Get().lVal, 128);
}

TEST(Param, DefaultsOfAFreshDemuxSet) {
  Owned<DemuxSet> set;
  int32_t count = 0;
  set->GetParamIDs(&count, nullptr);
  ASSERT_EQ(count, 17);
  std::vector<GUID> ids(17);
  ASSERT_EQ(set->GetParamIDs(&count, ids.data()), S_OK);
  // The field rate is the one parameter here whose default is 1; the other sixteen start at 0.
  for (const GUID& id : ids) EXPECT_EQ(Committed(set.set, id), id == demux::kFieldRate ? 1 : 0) << GuidToString(id);
}

TEST(Param, ValidValuesCountProtocolAndEntries) {
  Owned<DecoderSet> set;
  ComPtr<IParamConfig> skip = Param(set.set, kSkipMode);
  // With both arrays null the count is output only, so even a negative one is replaced by the
  // number of entries.
  int32_t count = -5;
  EXPECT_EQ(skip->GetValidValues(&count, nullptr, nullptr), S_FALSE);
  EXPECT_EQ(count, 4);
  EXPECT_EQ(skip->GetValidValues(nullptr, nullptr, nullptr), E_POINTER);

  count = 9;
  // A parameter without named values clears the count as well as failing, so a caller that ignores
  // the result loops over nothing.
  EXPECT_EQ(Param(set.set, kDeblockStrength)->GetValidValues(&count, nullptr, nullptr), E_UNEXPECTED);
  EXPECT_EQ(count, 0) << "no list";

  // A count above the entries is cut to them: nothing is read past the list.
  VARIANT values[10];
  BSTR names[10] = {};
  for (VARIANT& v : values) VariantInit(&v);
  count = 10;
  ASSERT_EQ(skip->GetValidValues(&count, values, names), S_OK);
  EXPECT_EQ(count, 4);
  EXPECT_EQ(BstrToUtf8(names[3]), "Obey quality messages");
  EXPECT_EQ(values[3].vt, VT_UI4);
  EXPECT_EQ(values[3].ulVal, 3u);
  EXPECT_EQ(names[4], nullptr);
  // The names are allocated for the caller, who must free them. SysFreeString accepts the null
  // entries that were not filled.
  for (BSTR& n : names) SysFreeString(n);

  // A count below the number of entries limits the copy: the first two of the four are written.
  count = 2;
  ASSERT_EQ(skip->GetValidValues(&count, values, nullptr), S_OK) << "either array may be left out";
  EXPECT_EQ(count, 2);
  EXPECT_EQ(values[1].ulVal, 1u);
}

// One row of the name lookup table. The value is compared only where hr is a success.
struct NameCase {
  const char* name;
  GUID id;
  const char16_t* lookup;
  HRESULT hr;
  int64_t value;
};

class ParamValueByName : public testing::TestWithParam<NameCase> {};

TEST_P(ParamValueByName, MatchesTheWholeNameExactly) {
  Owned<DecoderSet> set;
  Variant v;
  EXPECT_EQ(Param(set.set, GetParam().id)->GetValueByName(GetParam().lookup, &v), GetParam().hr);
  if (SUCCEEDED(GetParam().hr)) EXPECT_EQ(AsInt(v.Get()), GetParam().value);
  else EXPECT_EQ(v.Get().vt, VT_EMPTY);
}

// The rows vary one thing at a time: letter case, a name cut short, a trailing space. Commas and
// spaces inside a name are ordinary characters, and a parameter without a list fails like an
// unknown name.
INSTANTIATE_TEST_SUITE_P(
    Table, ParamValueByName,
    testing::Values(NameCase{"Exact", kPostProcessing, u"On", S_OK, 1},
                    NameCase{"CaseDiffers", kPostProcessing, u"on", E_UNEXPECTED, 0},
                    NameCase{"Prefix", kSkipMode, u"Decode", E_UNEXPECTED, 0},
                    NameCase{"LongerName", kPostProcessing, u"On ", E_UNEXPECTED, 0},
                    NameCase{"WithCommas", kSkipMode, u"Decode I, P - frames", S_OK, 1},
                    NameCase{"NoList", kBrightness, u"On", E_UNEXPECTED, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// A list holding one value twice, under two names.
class DuplicateSet : public TestSet<DecoderParams> {
 public:
  static DuplicateSet* Create() { return new DuplicateSet(); }
  static constexpr GUID kId = MakeGuid("{6A1E6E55-9C02-4E38-9E1A-3F2C1B0D9E11}");

 private:
  DuplicateSet() : TestSet(nullptr, 1, ModuleConfig::UnknownParamAnswer::Unexpected) {
    // "Same" stands for 1 and then 3, and the value 1 is named "Same" and then "Alias". Each
    // lookup direction therefore has two candidates, and the order of these calls decides which
    // one is found.
    AddParam<VT_UI4>(kId, "Mode", &DecoderParams::skipMode, 0u)
        .AddValidValue("Same", 1)
        .AddValidValue("Other", 2)
        .AddValidValue("Same", 3)
        .AddValidValue("Alias", 1);
  }
};

TEST(Param, LastDuplicateWinsForNamesAndValues) {
  Owned<DuplicateSet> set;
  ComPtr<IParamConfig> p = Param(set.set, DuplicateSet::kId);
  Bstr name;
  // VT_INT differs from the list's VT_UI4, so the lookup has to convert the value before comparing
  // it.
  VARIANT one = Int(VT_INT, 1);
  ASSERT_EQ(p->GetValueName(&one, name.Out()), S_OK);
  EXPECT_EQ(name.Utf8(), "Alias");
  Variant v;
  ASSERT_EQ(p->GetValueByName(u"Same", &v), S_OK);
  EXPECT_EQ(v.Get().ulVal, 3u);
  VARIANT seven = Int(VT_UI4, 7);
  EXPECT_EQ(p->GetValueName(&seven, name.Out()), E_UNEXPECTED) << "a value outside the list has no name";
  // A text that cannot be converted gets the same answer as a number outside the list.
  Variant text(std::string_view("abc"));
  EXPECT_EQ(p->GetValueName(text.Ptr(), name.Out()), E_UNEXPECTED);
}

TEST(Param, InfoAndRangeAreNotOfferedAndFillNothing) {
  Owned<DecoderSet> set;
  ComPtr<IParamConfig> p = Param(set.set, kSkipMode);
  Variant value;
  BSTR valueName = nullptr, name = nullptr;
  // 7 is neither TRUE nor FALSE, so a write to either flag would be noticed.
  BOOL readOnly = 7, visible = 7;
  EXPECT_EQ(p->GetInfo(&value, &valueName, &name, &readOnly, &visible), E_NOTIMPL);
  EXPECT_EQ(value.Get().vt, VT_EMPTY);
  EXPECT_EQ(valueName, nullptr);
  EXPECT_EQ(name, nullptr);
  EXPECT_EQ(readOnly, 7);
  EXPECT_EQ(visible, 7);
  EXPECT_EQ(p->GetRange(nullptr, nullptr, nullptr), E_NOTIMPL);
}

TEST(Param, IdentityNameAndFlags) {
  Owned<DemuxSet> set;
  ComPtr<IParamConfig> p = Param(set.set, demux::kOdProfile);
  GUID id;
  ASSERT_EQ(p->GetParamID(&id), S_OK);
  EXPECT_EQ(id, demux::kOdProfile);
  Bstr name;
  ASSERT_EQ(p->GetName(name.Out()), S_OK);
  EXPECT_EQ(name.Utf8(), "OD profile level");
  BOOL flag = -1;
  ASSERT_EQ(p->GetReadOnly(&flag), S_OK);
  EXPECT_TRUE(flag);
  ASSERT_EQ(p->GetVisible(&flag), S_OK);
  EXPECT_FALSE(flag);
  // Any non-zero BOOL counts as visible, but it is kept as a bool. The 5 therefore comes back as
  // TRUE, which is 1.
  ASSERT_EQ(p->SetVisible(5), S_OK);
  ASSERT_EQ(p->GetVisible(&flag), S_OK);
  EXPECT_EQ(flag, TRUE);

  ComPtr<IUnknown> unknown;
  EXPECT_EQ(p->QueryInterface(IID_IUnknown, unknown.ReleaseAndGetVoidAddress()), S_OK);
  ComPtr<IParamConfig> again;
  // The interface is refused even though the object implements it, so a client cannot reach it by
  // querying from IUnknown.
  EXPECT_EQ(p->QueryInterface(IID_IParamConfig, again.ReleaseAndGetVoidAddress()), E_NOINTERFACE)
      << "parameters are handed out by the set only";
}

TEST(Param, ReferenceKeepsTheOwningObjectAlive) {
  std::atomic<bool> destroyed = false;
  // Raw pointers are used here because the test must choose the moment of each release; Owned
  // would release the set a second time at the end.
  DecoderSet* set = DecoderSet::Create();
  set->destroyed = &destroyed;
  IParamConfig* p = nullptr;
  ASSERT_EQ(set->GetParamConfig(&kContrast, &p), S_OK);
  set->Release();
  EXPECT_FALSE(destroyed) << "the parameter's reference holds the filter";
  Variant v;
  // The committed value is read through a pointer into the set's struct, so this call depends on
  // the set still being alive.
  EXPECT_EQ(p->GetValue(&v, TRUE), S_OK);
  EXPECT_EQ(v.Get().lVal, 128);
  // The parameter's last client reference also gives up its hold on the set. Neither pointer may
  // be used after this.
  p->Release();
  EXPECT_TRUE(destroyed);
}

TEST(TextParam, RefusesOtherTypesIgnoresEmptyAndChecksTheBuffer) {
  Owned<TextSet> set;
  ComPtr<IParamConfig> p = Param(set.set, text::kLabel);
  VARIANT four = Int(VT_I4, 4);
  EXPECT_EQ(p->SetValue(&four, FALSE), E_FAIL);
  // An empty text and a null BSTR both report success without storing anything, even with commit,
  // so a text cannot be cleared through SetValue.
  Variant empty(std::string_view(""));
  EXPECT_EQ(p->SetValue(empty.Ptr(), FALSE), S_OK);
  Variant nullText;
  nullText.Ptr()->vt = VT_BSTR;
  EXPECT_EQ(p->SetValue(nullText.Ptr(), TRUE), S_OK);
  EXPECT_TRUE(set->calls.empty()) << "an empty text changes nothing";

  // Eight characters and the terminator need nine places, and the buffer has eight. The pending
  // path refuses it too, so that a later apply cannot meet a text that does not fit.
  Variant tooLong(std::string_view("eight ch"));
  EXPECT_EQ(p->SetValue(tooLong.Ptr(), TRUE), E_INVALIDARG) << "the buffer holds seven characters";
  EXPECT_EQ(p->SetValue(tooLong.Ptr(), FALSE), E_INVALIDARG);
  EXPECT_EQ(set->values.label[0], 0);

  Variant fits(std::string_view("seven c"));
  // For texts the success code tells the path taken: S_FALSE for a value left pending, S_OK for
  // the commit further down.
  EXPECT_EQ(p->SetValue(fits.Ptr(), FALSE), S_FALSE);
  Variant v;
  p->GetValue(&v, FALSE);
  EXPECT_EQ(BstrToUtf8(v.Get().bstrVal), "seven c");
  ASSERT_EQ(set->ApplyChanges(nullptr), S_OK);
  EXPECT_EQ(std::u16string(set->values.label), u"seven c");

  Variant name(std::string_view("abc"));
  EXPECT_EQ(p->SetValue(name.Ptr(), TRUE), S_OK);
  EXPECT_EQ(std::u16string(set->values.label), u"abc");
  uint64_t size = 0;
  set->GetSizeMax(&size);
  // The 24 bytes are the image's head: a 16-byte GUID and two 4-byte numbers. The committed "abc"
  // takes 40 + 3 = 43 and the two numeric parameters 36 each, 139 in all.
  EXPECT_EQ(size, 24u + 43 + 36 + 36) << "a text takes 40 bytes and its length";
}

TEST(TextParam, HasNoListAndADefaultCopy) {
  Owned<TextSet> set;
  ComPtr<IParamConfig> p = Param(set.set, text::kLabel);
  int32_t count = 3;
  // Text parameters turn this call down outright, where a numeric one without a list answers
  // E_UNEXPECTED. GetValueByName is not overridden and gives the answer for a missing list, even
  // though "none" is the default text.
  EXPECT_EQ(p->GetValidValues(&count, nullptr, nullptr), E_NOTIMPL);
  Variant v;
  EXPECT_EQ(p->GetValueByName(u"none", &v), E_UNEXPECTED);
  EXPECT_EQ(p->GetDefaultValue(nullptr), E_POINTER);
  ASSERT_EQ(p->GetDefaultValue(&v), S_OK);
  EXPECT_EQ(BstrToUtf8(v.Get().bstrVal), "none");
}

}  // namespace
}  // namespace moduleconfig_test
