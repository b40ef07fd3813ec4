// The plug-in contract: exports, interface identity, reference counting and
// unloading, driven through each shared object loaded by absolute path.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "metrics/tests/metric_host.h"
#include "metrics/tests/test_pictures.h"

namespace metric_test {
namespace {

using CanUnloadFn = HRESULT (*)();
using GetClassObjectFn = HRESULT (*)(REFCLSID, REFIID, void**);

// The parameter is the metric's short name, from which PluginPath builds the library path.
class PluginContract : public testing::TestWithParam<std::string> {};

// Lookup is by exact string, so this also fails if an entry point loses its C linkage and its name
// gets mangled.
TEST_P(PluginContract, ExportsTheThreeEntryPoints) {
  HMODULE module = CoLoadLibrary(PluginPath(GetParam()));
  ASSERT_NE(module, nullptr) << CoLastLoadError();
  EXPECT_NE(GetProcAddress(module, "GetMetricInterface"), nullptr);
  EXPECT_NE(GetProcAddress(module, "DllGetClassObject"), nullptr);
  EXPECT_NE(GetProcAddress(module, "DllCanUnloadNow"), nullptr);
  EXPECT_EQ(GetProcAddress(module, "DllRegisterServer"), nullptr) << "plug-ins are not registered servers";
  CoFreeLibrary(module);
}

TEST_P(PluginContract, QueryInterfaceGivesOneIdentityForBothInterfacesAndRefusesOthers) {
  MetricHost host(GetParam());
  ASSERT_TRUE(host.Loaded());
  IQualityMetric* m = host.Metric();
  void* unknown = nullptr;
  void* metric = nullptr;
  ASSERT_EQ(m->QueryInterface(IID_IUnknown, &unknown), S_OK);
  ASSERT_EQ(m->QueryInterface(IID_IQualityMetric, &metric), S_OK);
  // COM identifies an object by its IUnknown pointer, so repeated queries must agree on it.
  EXPECT_EQ(unknown, static_cast<void*>(m));
  EXPECT_EQ(metric, static_cast<void*>(m));
  // The count is 1 + 2 = 3 before this AddRef, which makes it 4. The three releases that follow
  // bring it back to 1, and the host's destructor drops that last reference.
  EXPECT_EQ(m->AddRef(), 4u) << "one reference from GetMetricInterface, two from QueryInterface";
  EXPECT_EQ(m->Release(), 3u);
  m->Release();
  m->Release();

  // A non-null start value shows that a refused query really clears the output pointer.
  void* other = reinterpret_cast<void*>(0x1);
  EXPECT_EQ(m->QueryInterface(MakeGuid("{A888F562-58E4-11D0-A68A-0000837E3100}"), &other), E_NOINTERFACE);
  EXPECT_EQ(other, nullptr);
}

// The library is loaded directly because a MetricHost would hold an object of its own and the
// first query could never answer S_OK.
TEST_P(PluginContract, CanUnloadOnlyWhenEveryObjectIsReleased) {
  HMODULE module = CoLoadLibrary(PluginPath(GetParam()));
  ASSERT_NE(module, nullptr);
  auto canUnload = reinterpret_cast<CanUnloadFn>(GetProcAddress(module, "DllCanUnloadNow"));
  auto get = reinterpret_cast<GetMetricInterfaceFunction>(GetProcAddress(module, "GetMetricInterface"));
  ASSERT_TRUE(canUnload && get);
  EXPECT_EQ(canUnload(), S_OK);
  void* first = nullptr;
  void* second = nullptr;
  ASSERT_EQ(get(&first), S_OK);
  ASSERT_EQ(get(&second), S_OK);
  EXPECT_NE(first, second) << "each call makes its own object";
  // S_FALSE is a success code, so the result has to be compared by value; a SUCCEEDED test would
  // not tell it from S_OK.
  EXPECT_EQ(canUnload(), S_FALSE);
  EXPECT_EQ(static_cast<IQualityMetric*>(first)->Release(), 0u);
  EXPECT_EQ(canUnload(), S_FALSE) << "one object still alive";
  EXPECT_EQ(static_cast<IQualityMetric*>(second)->Release(), 0u);
  // Unloading is permitted again only once the count of live objects is back to zero, which is
  // also why both releases come before CoFreeLibrary.
  EXPECT_EQ(canUnload(), S_OK);
  EXPECT_EQ(get(nullptr), E_POINTER);
  CoFreeLibrary(module);
}

TEST_P(PluginContract, OffersNoClassObject) {
  HMODULE module = CoLoadLibrary(PluginPath(GetParam()));
  ASSERT_NE(module, nullptr);
  auto getClassObject = reinterpret_cast<GetClassObjectFn>(GetProcAddress(module, "DllGetClassObject"));
  // Starts non-null so that the check below proves the refusal cleared it.
  void* factory = reinterpret_cast<void*>(0x1);
  EXPECT_EQ(getClassObject(GUID_NULL, IID_IUnknown, &factory), CLASS_E_CLASSNOTAVAILABLE);
  EXPECT_EQ(factory, nullptr);
  CoFreeLibrary(module);
}

TEST_P(PluginContract, NullArgumentsAreRefusedWithoutTouchingTheValues) {
  MetricHost host(GetParam());
  ASSERT_TRUE(host.Loaded());
  Picture p = FlatPicture(PlaneLayout::kYv12, 32, 32, 50);
  MetricRegion region{0, 0, 0, 32, 32};
  // The calls go to the interface itself, since the host's Compute takes references and expects
  // S_OK.
  IQualityMetric* m = host.Metric();
  // Each call nulls one argument and keeps the rest valid, so the refusal can only come from that
  // argument.
  EXPECT_EQ(m->Compute(nullptr, p.bytes.data(), p.bytes.data(), &p.layout, 0, 0), E_POINTER);
  EXPECT_EQ(m->Compute(&region, nullptr, p.bytes.data(), &p.layout, 0, 0), E_POINTER);
  EXPECT_EQ(m->Compute(&region, p.bytes.data(), p.bytes.data(), nullptr, 0, 0), E_POINTER);
  float v = 0;
  // One variable can serve all the slots because only the return code is checked.
  EXPECT_EQ(m->GetValues(&v, &v, &v, &v, &v, nullptr), E_POINTER);
  EXPECT_EQ(m->GetYuvValues(nullptr, &v), E_POINTER);
}

// The host passes a fresh copy of the region on every call, but a plug-in
// must not rely on it: none writes to the region it is given.
TEST_P(PluginContract, LeavesTheCallersRegionAsGiven) {
  MetricHost host(GetParam());
  ASSERT_TRUE(host.Loaded());
  Picture p = FlatPicture(PlaneLayout::kYv12, 352, 288, 90);
  // The odd far corner 127,95 would turn into 63,47 if a plug-in halved the region in place for
  // chroma, so such a write cannot go unnoticed.
  MetricRegion region{1, 64, 32, 127, 95};
  const MetricRegion before = region;
  // Called directly because the host's Compute passes a copy, which would hide any write.
  ASSERT_EQ(host.Metric()->Compute(&region, p.bytes.data(), p.bytes.data(), &p.layout, 0, 0), S_OK);
  EXPECT_EQ(region.mode, before.mode);
  EXPECT_EQ(region.x1, before.x1);
  EXPECT_EQ(region.y1, before.y1);
  EXPECT_EQ(region.x2, before.x2);
  EXPECT_EQ(region.y2, before.y2);
}

// Corners far outside the picture, up to the ends of the int range, select
// what the same rectangle clamped to the picture selects: nothing overflows,
// nothing is read outside the frame, and no plug-in reads "identical".
TEST_P(PluginContract, CornersAtTheEndsOfTheIntRangeMeanTheirPartOfThePicture) {
  constexpr int32_t kMin = std::numeric_limits<int32_t>::min(), kMax = std::numeric_limits<int32_t>::max();
  // Each row pairs a rectangle with its clamped form, still unordered where the original was:
  // kMax, kMin, 30, 20 on a 64 by 48 picture becomes 64, 0, 30, 20. The differences do not fit 32
  // bits: kMax - kMin is 4294967295, and even kMax - (-1) is 2147483648, so clamping has to come
  // before subtracting.
  const struct {
    MetricRegion extreme, onPicture;
  } cases[] = {
      {{1, kMin, kMin, kMax, kMax}, {1, 0, 0, 64, 48}},
      {{1, -1, -1, kMax, kMax}, {1, 0, 0, 64, 48}},
      {{1, kMax, kMin, 30, 20}, {1, 64, 0, 30, 20}},
      {{2, kMin, 10, 20, kMax}, {2, 0, 10, 20, 48}},
  };
  const PicturePair pair = MakePair(Pattern::kRandom, PlaneLayout::kYv12, 64, 48, 19);
  for (const auto& c : cases) {
    // Separate fresh hosts for every case keep the averages down to one pair each, so they can be
    // compared as well.
    MetricHost extreme(GetParam()), onPicture(GetParam());
    ASSERT_TRUE(extreme.Loaded());
    const Values got = extreme.Compute(c.extreme, pair.a.bytes.data(), pair.b.bytes.data(), pair.a.layout);
    const Values want = onPicture.Compute(c.onPicture, pair.a.bytes.data(), pair.b.bytes.data(), pair.a.layout);
    const auto& r = c.extreme;
    const std::string what = "mode " + std::to_string(r.mode) + " (" + std::to_string(r.x1) + ", " +
                             std::to_string(r.y1) + ") (" + std::to_string(r.x2) + ", " + std::to_string(r.y2) + ")";
    for (int p = 0; p < 3; ++p) {
      // Exact equality is intended: the same window over the same bytes runs the same arithmetic,
      // so any difference means other pixels were selected.
      EXPECT_EQ(got.cur[p], want.cur[p]) << what << " plane " << p;
      EXPECT_EQ(got.avg[p], want.avg[p]) << what << " plane " << p;
    }
    EXPECT_EQ(got.curYuv, want.curYuv) << what;
  }
}

// The names double as test suffixes, where gtest accepts only letters, digits and underscores; a
// new plug-in gets the whole contract by being added here.
INSTANTIATE_TEST_SUITE_P(EveryPlugin, PluginContract,
                         testing::Values("psnr", "apsnr", "ssim", "uqi", "vqm", "delta", "mse", "msad"),
                         [](const auto& info) { return info.param; });

}  // namespace
}  // namespace metric_test
