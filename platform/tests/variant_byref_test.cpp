/*
 * Pins down how variants treat VT_BYREF, where the variant holds an address and owns nothing
 * behind it. Copying passes the same address on, clearing only forgets it, and type conversion
 * refuses it both as source and as target. The tests keep the pointee in their own hands and look
 * at it after the call.
 */
#include <gtest/gtest.h>

#include <array>
#include <memory>

#include "platform/com/variant.h"

namespace {

// A record handed over by address, as the decoders hand out their picture
// records: heap-allocated so a stray free or write shows under ASan.
struct Record {
  std::array<uint8_t, 64> bytes{};
};

TEST(VariantByRef, CopyAndClearKeepTheAddressAndLeaveThePointeeAlone) {
  auto record = std::make_unique<Record>();
  record->bytes.fill(0x5A);
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_BYREF;
  v.byref = record.get();

  VARIANT copy;
  VariantInit(&copy);
  ASSERT_EQ(VariantCopy(&copy, &v), S_OK);
  EXPECT_EQ(copy.vt, VT_BYREF);
  EXPECT_EQ(copy.byref, record.get()) << "a copy of an address is the same address";

  // Both variants are cleared while `record` still owns the memory; the fill byte 0x5A checked
  // below shows that neither call wrote to it.
  EXPECT_EQ(VariantClear(&copy), S_OK);
  EXPECT_EQ(VariantClear(&v), S_OK);
  EXPECT_EQ(v.vt, VT_EMPTY);
  for (uint8_t b : record->bytes) ASSERT_EQ(b, 0x5A);
}

TEST(VariantByRef, AddressKeepsItsFullWidth) {
  static_assert(sizeof(VARIANT{}.byref) == sizeof(void*));
  Record record;
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_BYREF | VT_UI1;
  v.byref = &record;
  EXPECT_EQ(v.byref, static_cast<void*>(&record));
}

TEST(VariantByRef, ByRefArrayIsNotDestroyedByClear) {
  SAFEARRAY* array = SafeArrayCreateVector(VT_I4, 0, 4);
  ASSERT_NE(array, nullptr);
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_BYREF | VT_ARRAY | VT_I4;
  // `byref` holds the address of the array pointer, not of the array, so clearing must honour
  // VT_BYREF before it looks at VT_ARRAY.
  v.byref = &array;
  EXPECT_EQ(VariantClear(&v), S_OK);
  EXPECT_EQ(array->count, 4u) << "the array still belongs to its owner";
  SafeArrayDestroy(array);
}

TEST(VariantByRef, ChangeTypeRefusesAddressesEitherWay) {
  Record record;
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_BYREF;
  v.byref = &record;
  VARIANT out;
  VariantInit(&out);
  // A known value in the target shows at the end that three refused conversions left both type and
  // value alone.
  out.vt = VT_I4;
  out.lVal = 7;
  EXPECT_EQ(VariantChangeType(&out, &v, 0, VT_I4), DISP_E_TYPEMISMATCH);
  EXPECT_EQ(VariantChangeType(&out, &v, 0, VT_BYREF), DISP_E_TYPEMISMATCH);
  VARIANT number;
  VariantInit(&number);
  number.vt = VT_I4;
  number.lVal = 1;
  EXPECT_EQ(VariantChangeType(&out, &number, 0, VT_BYREF), DISP_E_TYPEMISMATCH);
  EXPECT_EQ(out.vt, VT_I4);
  EXPECT_EQ(out.lVal, 7) << "dest is left as it was";
}

}  // namespace
