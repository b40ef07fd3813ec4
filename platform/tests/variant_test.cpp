/*
 * Covers the ownership rules of variants and safe arrays, along with basic number conversion.
 * Copies must be independent: an interface gains a reference, while strings and arrays are
 * duplicated, so the original can be cleared first. The array tests check index bounds, string
 * ownership, two-dimensional shapes and locking. Plain VARIANT values are initialised before use
 * and cleared by hand where they own something.
 */
#include <gtest/gtest.h>

#include "platform/com/com_ptr.h"
#include "platform/com/variant.h"

namespace {

// Counts living instances in an int owned by the test, which must outlive the object because the
// destructor still writes to it.
class Counted : public ComObject<IUnknown> {
 public:
  explicit Counted(int* alive) : alive_(alive) { ++*alive_; }

 protected:
  ~Counted() override { --*alive_; }

 private:
  int* alive_;
};

TEST(Variant, ClearReleasesTheInterfaceItHolds) {
  int alive = 0;
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_UNKNOWN;
  // The new object's reference goes straight into `punkVal`, so from here on the variant owns it
  // and clearing `v` gives it back.
  ASSERT_EQ(CreateComObject<Counted>(IID_IUnknown, reinterpret_cast<void**>(&v.punkVal), &alive), S_OK);
  VARIANT copy;
  VariantInit(&copy);
  ASSERT_EQ(VariantCopy(&copy, &v), S_OK);
  VariantClear(&v);
  EXPECT_EQ(alive, 1) << "the copy still holds a reference";
  VariantClear(&copy);
  EXPECT_EQ(alive, 0);
  EXPECT_EQ(copy.vt, VT_EMPTY);
}

TEST(Variant, CopyDuplicatesStringsAndArrays) {
  Variant text(std::string_view("index1.vlmix"));
  Variant copy = text;
  EXPECT_NE(copy.Get().bstrVal, text.Get().bstrVal);
  EXPECT_EQ(BstrToUtf8(copy.Get().bstrVal), "index1.vlmix");

  VARIANT arr;
  VariantInit(&arr);
  arr.vt = VT_ARRAY | VT_BSTR;
  arr.parray = SafeArrayCreateVector(VT_BSTR, 0, 2);
  Bstr one("one");
  int32_t i = 1;
  ASSERT_EQ(SafeArrayPutElement(arr.parray, &i, one.Get()), S_OK);
  VARIANT arrCopy;
  VariantInit(&arrCopy);
  ASSERT_EQ(VariantCopy(&arrCopy, &arr), S_OK);
  // Clearing the source before reading the copy shows that the copy has its own array and its own
  // strings.
  VariantClear(&arr);
  Bstr got;
  ASSERT_EQ(SafeArrayGetElement(arrCopy.parray, &i, got.Out()), S_OK);
  EXPECT_EQ(got.Utf8(), "one");
  VariantClear(&arrCopy);
}

struct ChangeCase {
  const char* name;
  VARIANT from;
  VARTYPE to;
  HRESULT hr;
  // Rows that expect a failure leave this at 0, and it is not looked at.
  int64_t value;  // read back as VT_I8
};

VARIANT MakeI4(int32_t x) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_I4;
  v.lVal = x;
  return v;
}
VARIANT MakeR8(double x) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_R8;
  v.dblVal = x;
  return v;
}

class VariantChange : public testing::TestWithParam<ChangeCase> {};

TEST_P(VariantChange, ConvertsOrReportsOverflow) {
  VARIANT out;
  VariantInit(&out);
  EXPECT_EQ(VariantChangeType(&out, &GetParam().from, 0, GetParam().to), GetParam().hr);
  if (SUCCEEDED(GetParam().hr)) {
    // Widening to VT_I8 lets one signed column check targets of different widths and signedness.
    VARIANT wide;
    VariantInit(&wide);
    ASSERT_EQ(VariantChangeType(&wide, &out, 0, VT_I8), S_OK);
    EXPECT_EQ(wide.llVal, GetParam().value);
  }
  VariantClear(&out);
}

// True reads back as -1 because VT_BOOL stores it with all bits set. The values 2.6 and -2.6 must
// become 3 and -3, where truncation would give 2 and -2.
INSTANTIATE_TEST_SUITE_P(Table, VariantChange,
                         testing::Values(ChangeCase{"I4TooBigForUI1", MakeI4(300), VT_UI1, MakeHResult(0x8002000Au), 0},
                                         ChangeCase{"NegativeToUI4", MakeI4(-1), VT_UI4, MakeHResult(0x8002000Au), 0},
                                         ChangeCase{"I4ToUI1", MakeI4(200), VT_UI1, S_OK, 200},
                                         ChangeCase{"NonZeroToBool", MakeI4(7), VT_BOOL, S_OK, -1},
                                         ChangeCase{"R8RoundsUp", MakeR8(2.6), VT_I4, S_OK, 3},
                                         ChangeCase{"NegativeR8RoundsDown", MakeR8(-2.6), VT_I4, S_OK, -3}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Variant, StringToNumberParsesDecimalAndRejectsJunk) {
  Variant s(std::string_view("1234"));
  VARIANT out;
  VariantInit(&out);
  ASSERT_EQ(VariantChangeType(&out, &s.Get(), 0, VT_I4), S_OK);
  EXPECT_EQ(out.lVal, 1234);
  // A leading number is not enough: the whole text has to parse, so "12ab" is a type mismatch and
  // not 12.
  Variant junk(std::string_view("12ab"));
  EXPECT_EQ(VariantChangeType(&out, &junk.Get(), 0, VT_I4), DISP_E_TYPEMISMATCH);
}

TEST(SafeArray, BoundsAreCheckedAndStringsOwned) {
  // Lower bound 1 and three elements make 1 to 3 the valid indices; 0 and 4 below lie just
  // outside.
  SAFEARRAY* sa = SafeArrayCreateVector(VT_BSTR, 1, 3);
  ASSERT_NE(sa, nullptr);
  int32_t lo = 0, hi = 0;
  ASSERT_EQ(SafeArrayGetLBound(sa, 1, &lo), S_OK);
  ASSERT_EQ(SafeArrayGetUBound(sa, 1, &hi), S_OK);
  EXPECT_EQ(lo, 1);
  EXPECT_EQ(hi, 3);
  EXPECT_EQ(SafeArrayGetDim(sa), 1u);
  Bstr path("a.vlmix");
  for (int32_t i : {0, 4}) EXPECT_EQ(SafeArrayPutElement(sa, &i, path.Get()), DISP_E_BADINDEX);
  int32_t i = 3;
  ASSERT_EQ(SafeArrayPutElement(sa, &i, path.Get()), S_OK);
  ASSERT_EQ(SafeArrayPutElement(sa, &i, path.Get()), S_OK) << "replacing frees the old string";
  Bstr got;
  ASSERT_EQ(SafeArrayGetElement(sa, &i, got.Out()), S_OK);
  EXPECT_EQ(got.Utf8(), "a.vlmix");
  int32_t empty = 2;
  // A non-null start value proves that reading the element never set, index 2, really writes null.
  BSTR none = reinterpret_cast<BSTR>(1);
  ASSERT_EQ(SafeArrayGetElement(sa, &empty, &none), S_OK);
  EXPECT_EQ(none, nullptr);
  EXPECT_EQ(SafeArrayDestroy(sa), S_OK);
}

TEST(SafeArray, TwoDimensionalArrayTellsItsShapeAndRefusesVectorAccess) {
  // A bound is a count followed by a lower limit: {3, 1} spans 1 to 3 and {2, -1} spans -1 to 0.
  // Dimensions are numbered from 1 in the order given here.
  const SAFEARRAYBOUND bounds[2] = {{3, 1}, {2, -1}};
  SAFEARRAY* sa = SafeArrayCreate(VT_BSTR, 2, bounds);
  ASSERT_NE(sa, nullptr);
  EXPECT_EQ(SafeArrayGetDim(sa), 2u);
  int32_t lo = 0, hi = 0;
  ASSERT_EQ(SafeArrayGetLBound(sa, 2, &lo), S_OK);
  ASSERT_EQ(SafeArrayGetUBound(sa, 2, &hi), S_OK);
  EXPECT_EQ(lo, -1);
  EXPECT_EQ(hi, 0);
  ASSERT_EQ(SafeArrayGetUBound(sa, 1, &hi), S_OK);
  EXPECT_EQ(hi, 3);
  EXPECT_EQ(SafeArrayGetLBound(sa, 3, &lo), DISP_E_BADINDEX);
  // Every string of both dimensions is freed with the array.
  auto* items = static_cast<BSTR*>(sa->data);
  // The 3 × 2 = 6 strings are stored directly, since element access by a single index is refused
  // for two dimensions. The array owns them from then on.
  for (int i = 0; i < 6; ++i) items[i] = SysAllocString(u"x");
  int32_t index = 1;
  Bstr got;
  EXPECT_EQ(SafeArrayGetElement(sa, &index, got.Out()), DISP_E_BADINDEX);
  SAFEARRAY* copy = nullptr;
  EXPECT_TRUE(FAILED(SafeArrayCopy(sa, &copy)));
  EXPECT_EQ(SafeArrayDestroy(sa), S_OK);
  // These bounds hold just one element, so it is the third dimension that is refused, not the
  // size.
  const SAFEARRAYBOUND three[3] = {{1, 0}, {1, 0}, {1, 0}};
  EXPECT_EQ(SafeArrayCreate(VT_I4, 3, three), nullptr);
}

TEST(SafeArray, LockedArrayIsNotDestroyed) {
  SAFEARRAY* sa = SafeArrayCreateVector(VT_I4, 0, 4);
  void* data = nullptr;
  // Access locks the array until the matching unaccess call. A destroy in between must fail and
  // leave the data intact, which the 9 read back later confirms.
  ASSERT_EQ(SafeArrayAccessData(sa, &data), S_OK);
  static_cast<int32_t*>(data)[3] = 9;
  EXPECT_TRUE(FAILED(SafeArrayDestroy(sa)));
  ASSERT_EQ(SafeArrayUnaccessData(sa), S_OK);
  int32_t i = 3, v = 0;
  ASSERT_EQ(SafeArrayGetElement(sa, &i, &v), S_OK);
  EXPECT_EQ(v, 9);
  EXPECT_EQ(SafeArrayDestroy(sa), S_OK);
}

}  // namespace
