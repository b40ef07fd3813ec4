// Frame stores: their geometry per picture size, edge padding, the rotation
// of decode targets and references, and the reorder queue with its time
// exchange.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "mpeg4dec/engine/store/core_stores.h"
#include "mpeg4dec/engine/store/reorder_queue.h"

namespace mpeg4dec_test {
namespace {

using namespace mpeg4dec;

struct GeometryCase {
  const char* name;
  int32_t width, height;
  int32_t lumaStride, chromaStride, mbWidth, mbHeight;
};
class StoreGeometryTest : public testing::TestWithParam<GeometryCase> {};

TEST_P(StoreGeometryTest, MarginsStridesAndOriginsFollowThePaddedSize) {
  const GeometryCase& c = GetParam();
  CoreStores stores;
  ASSERT_TRUE(stores.Allocate(c.width, c.height));
  const StoreGeometry& g = stores.Geometry();
  EXPECT_EQ(g.lumaStride, c.lumaStride);
  EXPECT_EQ(g.chromaStride, c.chromaStride);
  EXPECT_EQ(g.mbWidth, c.mbWidth);
  EXPECT_EQ(g.mbHeight, c.mbHeight);
  EXPECT_EQ(g.lumaOrigin, ptrdiff_t{c.lumaStride} * 48 + 48);
  EXPECT_EQ(g.chromaOrigin, ptrdiff_t{c.chromaStride} * 24 + 24);
  for (int r = 0; r < kDecodeStores; ++r) {
    const FrameStore& s = *stores.Slot(static_cast<StoreRole>(r));
    EXPECT_EQ(s.Stride(kPlaneY), c.lumaStride);
    EXPECT_EQ(s.Stride(kPlaneU), c.chromaStride);
    EXPECT_EQ(s.Origin(kPlaneY) - s.planes[kPlaneY].samples.data(), g.lumaOrigin);
    EXPECT_EQ(s.Origin(kPlaneV) - s.planes[kPlaneV].samples.data(), g.chromaOrigin);
    EXPECT_EQ(s.planes[kPlaneY].rect.Area(), size_t(c.lumaStride) * size_t(c.mbHeight * 16 + 96));
    EXPECT_EQ(s.quantisers.size(), size_t(c.mbWidth) * size_t(c.mbHeight));
  }
  // Both references start mid-grey, so a predicted picture without a
  // decoded reference predicts from grey.
  for (StoreRole role : {StoreRole::PreviousReference, StoreRole::CurrentReference}) {
    const FrameStore& s = *stores.Slot(role);
    EXPECT_EQ(s.Origin(kPlaneY)[0], 0x80);
    EXPECT_EQ(s.Origin(kPlaneU)[c.mbWidth * 8 - 1], 0x80);
  }
  EXPECT_EQ(stores.clip[-512], 0);
  EXPECT_EQ(stores.clip[100], 100);
  EXPECT_EQ(stores.clip[511], 255);
}

// The stores' planes may share one block: each plane, margins included,
// must still hold only what was written into it.
TEST_P(StoreGeometryTest, EveryPlaneOfEveryStoreHoldsItsOwnSamples) {
  const GeometryCase& c = GetParam();
  CoreStores stores;
  ASSERT_TRUE(stores.Allocate(c.width, c.height));
  auto value = [](int store, int plane) { return static_cast<uint8_t>(16 * store + plane + 1); };
  for (int r = 0; r < kDecodeStores; ++r)
    for (int p : {kPlaneY, kPlaneU, kPlaneV}) {
      const Plane8& plane = stores.Slot(static_cast<StoreRole>(r))->planes[p];
      std::memset(plane.samples.data(), value(r, p), plane.rect.Area());
    }
  for (int r = 0; r < kDecodeStores; ++r)
    for (int p : {kPlaneY, kPlaneU, kPlaneV}) {
      const Plane8& plane = stores.Slot(static_cast<StoreRole>(r))->planes[p];
      const std::vector<uint8_t> expected(plane.rect.Area(), value(r, p));
      EXPECT_EQ(std::memcmp(plane.samples.data(), expected.data(), expected.size()), 0) << "store " << r << " plane " << p;
    }
}

// The side records share the stores' block with the planes: writing every
// store's records and planes must leave each of them as written.
TEST_P(StoreGeometryTest, SideRecordsAndPlanesOfEveryStoreHoldTheirOwnValues) {
  const GeometryCase& c = GetParam();
  CoreStores stores;
  ASSERT_TRUE(stores.Allocate(c.width, c.height));
  auto store = [&](int r) { return stores.Slot(static_cast<StoreRole>(r)); };
  for (int r = 0; r < kDecodeStores; ++r) {
    ASSERT_EQ(store(r)->sideRecords.size(), static_cast<size_t>(c.mbWidth) * static_cast<size_t>(c.mbHeight));
    for (MacroblockSideRecord& record : store(r)->sideRecords) {
      std::memset(record.data, 0xC0 + r, sizeof record.data);
      record.quantiser = r + 1;
    }
    for (int p : {kPlaneY, kPlaneU, kPlaneV})
      std::memset(store(r)->planes[p].samples.data(), 16 * r + p + 1, store(r)->planes[p].rect.Area());
  }
  for (int r = 0; r < kDecodeStores; ++r) {
    for (const MacroblockSideRecord& record : store(r)->sideRecords) {
      ASSERT_EQ(record.quantiser, r + 1) << "store " << r;
      ASSERT_EQ(record.data[0], 0xC0 + r) << "store " << r;
      ASSERT_EQ(record.data[sizeof record.data - 1], 0xC0 + r) << "store " << r;
    }
    for (int p : {kPlaneY, kPlaneU, kPlaneV}) {
      const Plane8& plane = store(r)->planes[p];
      const std::vector<uint8_t> expected(plane.rect.Area(), static_cast<uint8_t>(16 * r + p + 1));
      EXPECT_EQ(std::memcmp(plane.samples.data(), expected.data(), expected.size()), 0) << "store " << r << " plane " << p;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, StoreGeometryTest,
                         testing::Values(GeometryCase{"Qcif", 176, 144, 272, 136, 11, 9},
                                         GeometryCase{"OddSize", 358, 262, 464, 232, 23, 17},
                                         GeometryCase{"OneMacroblock", 1, 1, 112, 56, 1, 1},
                                         GeometryCase{"LargestSide", 4096, 16, 4192, 2096, 256, 1},
                                         GeometryCase{"LargestPicture", 4096, 4096, 4192, 2096, 256, 256}),
                         [](const auto& info) { return std::string(info.param.name); });

struct RefusedSize {
  const char* name;
  int32_t width, height;
};
class StoreSizeRefused : public testing::TestWithParam<RefusedSize> {};

TEST_P(StoreSizeRefused, LeavesNoStores) {
  CoreStores stores;
  EXPECT_FALSE(stores.Allocate(GetParam().width, GetParam().height));
  EXPECT_FALSE(stores.Allocated());
  EXPECT_EQ(stores.Slot(StoreRole::CurrentReference), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Sizes, StoreSizeRefused,
                         testing::Values(RefusedSize{"ZeroWidth", 0, 144}, RefusedSize{"NegativeHeight", 176, -144},
                                         RefusedSize{"AboveTheCap", 4097, 16}),
                         [](const auto& info) { return std::string(info.param.name); });

int allowedAllocations = 0;
bool AllowSome(size_t) { return allowedAllocations-- > 0; }

TEST(CoreStores, AnAllocationThatFailsHalfwayLeavesNothingAllocated) {
  for (int allowed : {0, 1, 7}) {
    CoreStores stores;
    stores.gate = AllowSome;
    allowedAllocations = allowed;
    EXPECT_FALSE(stores.Allocate(176, 144)) << allowed;
    EXPECT_FALSE(stores.Allocated());
    for (int r = 0; r < kDecodeStores; ++r) EXPECT_EQ(stores.Slot(static_cast<StoreRole>(r)), nullptr);
    stores.gate = nullptr;
    EXPECT_TRUE(stores.Allocate(176, 144));
  }
}

TEST(FramePadding, RepeatsTheEdgeSamplesOfAQcifPicture) {
  FrameStore s;
  ASSERT_TRUE(AllocateFrameStore(s, 176, 144, nullptr));
  FillFrameStore(s, 0xEE);  // what padding must not reach
  for (int y = 0; y < 144; ++y)
    for (int x = 0; x < 176; ++x) *s.planes[kPlaneY].At(x, y) = static_cast<uint8_t>((x * 7 + y * 13) % 251);
  for (int p : {kPlaneU, kPlaneV})
    for (int y = 0; y < 72; ++y)
      for (int x = 0; x < 88; ++x) *s.planes[p].At(x, y) = static_cast<uint8_t>(x + y + p);
  PadFrameStore(s);
  const Plane8& y = s.planes[kPlaneY];
  const uint8_t first = *y.At(0, 0);
  for (int i = 1; i <= 32; ++i) {
    EXPECT_EQ(*y.At(-i, 0), first) << "left " << i;
    EXPECT_EQ(*y.At(0, -i), first) << "above " << i;
    EXPECT_EQ(*y.At(-i, -i), first) << "corner " << i;
    EXPECT_EQ(*y.At(175 + i, 143), *y.At(175, 143)) << "right " << i;
    EXPECT_EQ(*y.At(175 + i, 143 + i), *y.At(175, 143)) << "bottom right " << i;
    EXPECT_EQ(*y.At(50, 143 + i), *y.At(50, 143)) << "below " << i;
  }
  EXPECT_EQ(*y.At(-33, 0), 0xEE);
  EXPECT_EQ(*y.At(0, -33), 0xEE);
  EXPECT_EQ(*y.At(208, 10), 0xEE);
  const Plane8& v = s.planes[kPlaneV];
  for (int i = 1; i <= 16; ++i) {
    EXPECT_EQ(*v.At(-i, -i), *v.At(0, 0));
    EXPECT_EQ(*v.At(87 + i, 71 + i), *v.At(87, 71));
  }
  EXPECT_EQ(*v.At(-17, 0), 0xEE);
  EXPECT_EQ(*v.At(0, 88), 0xEE);
}

TEST(FramePadding, AStoreWithoutAWindowIsLeftAlone) {
  FrameStore s;
  ASSERT_TRUE(AllocateFrameStore(s, 32, 32, nullptr));
  FillFrameStore(s, 0x11);
  s.window = s.chromaWindow = PictureRect{};  // right = -1
  *s.planes[kPlaneY].At(0, 0) = 0x99;
  PadFrameStore(s);
  EXPECT_EQ(*s.planes[kPlaneY].At(-1, 0), 0x11);
}

// Decodes a run of picture types the way the driver does (rotate, advance,
// decode into the target, queue, deliver when a picture is ready) and
// returns the store each picture went into.
std::vector<const FrameStore*> DecodeTypes(CoreStores& stores, ReorderQueue& queue, const std::string& types,
                                           std::vector<const FrameStore*>* shown = nullptr) {
  std::vector<const FrameStore*> targets;
  bool primed = false;
  for (char t : types) {
    const bool isB = t == 'B';
    stores.RotateTargets(isB, queue.References(), primed);
    if (!isB) stores.AdvanceReferences();
    FrameStore* target = stores.Slot(isB ? StoreRole::BTarget : StoreRole::CurrentReference);
    EXPECT_FALSE(queue.Holds(target)) << "picture " << targets.size() << " would overwrite a queued one";
    target->picture.codingType = isB ? 2 : t == 'I' ? 0 : 1;
    targets.push_back(target);
    EXPECT_EQ(queue.Push(target), 0);
    if (!primed) {
      primed = true;
      continue;
    }
    if (queue.Ready() > 0) {
      FrameStore* s = queue.Pop();
      if (shown) shown->push_back(s);
    }
  }
  while (FrameStore* s = queue.Pop())
    if (shown) shown->push_back(s);
  return targets;
}

TEST(StoreRotation, TheSecondPIsDecodedIntoTheStoreThatHeldTheIAndBPicturesAlternate) {
  CoreStores stores;
  ASSERT_TRUE(stores.Allocate(176, 144));
  ReorderQueue queue;
  std::vector<const FrameStore*> shown;
  const auto t = DecodeTypes(stores, queue, "IPBBP", &shown);
  EXPECT_EQ(t[4], t[0]);
  EXPECT_NE(t[2], t[3]);
  EXPECT_NE(t[2], t[1]);
  EXPECT_NE(t[3], t[1]);
  EXPECT_EQ(shown, (std::vector<const FrameStore*>{t[0], t[2], t[3], t[1], t[4]}));
}

TEST(StoreRotation, NoPictureIsDecodedIntoAStoreStillWaitingForDisplay) {
  for (const char* types : {"IPBBPBBPBBIBBPBBPBBPBBIBBP", "IPPPPPPPPIPPP", "IIIIIII", "IPSSPSSSSSPSISSS", "IPBBBBPBBBBP"}) {
    SCOPED_TRACE(types);
    CoreStores stores;
    ASSERT_TRUE(stores.Allocate(64, 48));
    ReorderQueue queue;
    std::vector<const FrameStore*> shown;
    const auto t = DecodeTypes(stores, queue, types, &shown);
    EXPECT_EQ(shown.size(), t.size());
  }
}

// The queue on its own: stores with a type and a sample time.
struct QueuedPicture {
  FrameStore store;
  QueuedPicture(int type, int64_t start, int64_t stop) {
    store.picture.codingType = type;
    SetTimes(store.picture.time, start, stop);
    store.picture.time.valid = 1;
  }
};

struct ExchangeCase {
  const char* name;
  int64_t heldStart, heldStop, bStart, bStop;
  bool exchangeAnyLater;
  // Times shown: B first, then the held reference.
  int64_t shownBStart, shownBStop, shownHeldStart, shownHeldStop;
  // The B picture came in a sample after the held reference's.
  bool bOwnSample = false;
};
class QueueTimeExchange : public testing::TestWithParam<ExchangeCase> {};

TEST_P(QueueTimeExchange, GivesTheBPictureTheEarlierTime) {
  const ExchangeCase& c = GetParam();
  QueuedPicture i(0, 0, 0), p(1, c.heldStart, c.heldStop), b(2, c.bStart, c.bStop);
  p.store.picture.sampleOffset = 100;
  b.store.picture.sampleOffset = c.bOwnSample ? 200 : 100;
  ReorderQueue queue;
  queue.exchangeAnyLaterB = c.exchangeAnyLater;
  ASSERT_EQ(queue.Push(&i.store), 0);
  ASSERT_EQ(queue.Push(&p.store), 0);
  ASSERT_EQ(queue.Push(&b.store), 0);
  EXPECT_EQ(queue.Pop(), &i.store);
  EXPECT_EQ(queue.Pop(), &b.store);
  EXPECT_EQ(queue.Pop(), &p.store);
  EXPECT_EQ(queue.Pop(), nullptr);
  EXPECT_EQ(StartTime(b.store.picture.time), c.shownBStart);
  EXPECT_EQ(StopTime(b.store.picture.time), c.shownBStop);
  EXPECT_EQ(StartTime(p.store.picture.time), c.shownHeldStart);
  EXPECT_EQ(StopTime(p.store.picture.time), c.shownHeldStop);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, QueueTimeExchange,
    testing::Values(
        // 50 units after the held P: the B is first moved by the P's duration.
        ExchangeCase{"BFiftyAfterHeldP", 1000, 1400, 1050, 1450, false, 1000, 1400, 1450, 1850},
        // A pair of one sample at a seek's target (time 0) is timed as it is
        // elsewhere; before the target it is not shown.
        ExchangeCase{"OneSampleAtZeroMovesTheReference", 0, 400, 0, 400, false, 0, 400, 400, 800},
        ExchangeCase{"OneSampleBeforeZeroIsNotMoved", -400, 0, -400, 0, false, -400, 0, -400, 0},
        ExchangeCase{"FarApartKeepTheirTimes", 1000, 1400, 5000, 5400, false, 5000, 5400, 1000, 1400},
        ExchangeCase{"SwitchExchangesAnyLaterB", 1000, 1400, 5000, 5400, true, 1000, 1400, 5000, 5400},
        ExchangeCase{"SwitchLeavesAnEarlierB", 5000, 5400, 1000, 1400, true, 1000, 1400, 5000, 5400},
        // Samples of their own at one instant (one of no duration, or times
        // rounded to a coarse clock) are shown at their times, whatever the
        // time: after a seek the same pictures come at 0.
        ExchangeCase{"OwnSampleAtTheSameTimeKeepsIt", 1000, 1400, 1000, 1400, false, 1000, 1400, 1000, 1400, true},
        ExchangeCase{"OwnSampleFiftyAfterKeepsIt", 1000, 1400, 1050, 1450, false, 1050, 1450, 1000, 1400, true},
        ExchangeCase{"OwnSampleAtZeroKeepsIt", 0, 400, 0, 400, false, 0, 400, 0, 400, true}),
    [](const auto& info) { return std::string(info.param.name); });

// A packed bitstream seeked into: the P-VOP and the B-VOP packed with it
// come from a sample before the target (not shown), the lone B-VOP after
// them is the target. The P-VOP is shown after it, as in full play, also
// when no placeholder comes to give it its place (the end of the file).
TEST(ReorderQueue, AReferenceFromBeforeTheTargetIsShownAfterTheFirstBPictureShown) {
  QueuedPicture i(0, -1200, -800), p(1, -400, 0), packed(2, -400, 0), b(2, 0, 400);
  for (QueuedPicture* before : {&i, &p, &packed}) before->store.picture.negativeTime = true;
  ReorderQueue queue;
  for (QueuedPicture* each : {&i, &p, &packed, &b}) ASSERT_EQ(queue.Push(&each->store), 0);
  EXPECT_EQ(queue.Pop(), &i.store);
  EXPECT_EQ(queue.Pop(), &packed.store);
  EXPECT_EQ(queue.Pop(), &b.store);
  EXPECT_EQ(queue.Pop(), &p.store);
  EXPECT_TRUE(packed.store.picture.negativeTime);
  EXPECT_FALSE(b.store.picture.negativeTime);
  EXPECT_EQ(StartTime(b.store.picture.time), 0);
  EXPECT_FALSE(p.store.picture.negativeTime);
  EXPECT_EQ(StartTime(p.store.picture.time), 400);
  EXPECT_EQ(StopTime(p.store.picture.time), 800);
}

// A reference stamped before the start followed by a B-VOP that is shown:
// with times in decoding order at the start of a pass it is shown after the
// B-VOP; once pictures were shown, or with times in display order (a B-VOP
// stamped before its reference), it lies past the end (an MP4 picture past
// the edit's end, which the B-VOPs shown before it refer to) and is not;
// nor when its sample was marked preroll (the source says it lies past
// the end), also where the times alone cannot tell.
struct StampedBeforeCase {
  const char* name;
  struct Picture {
    int type;
    int64_t start;
    bool preroll = false;
  };
  // Pushed in order, each lasting 400; those before 0 are not shown. The
  // last two are the reference stamped before the start and the B-VOP shown.
  std::vector<Picture> pictures;
  bool referenceShown;
};
void PrintTo(const StampedBeforeCase& c, std::ostream* os) { *os << c.name; }
class ReferenceStampedBeforeTheStart : public testing::TestWithParam<StampedBeforeCase> {};

TEST_P(ReferenceStampedBeforeTheStart, IsShownOnlyAtTheStartOfAPassInDecodingOrder) {
  const StampedBeforeCase& c = GetParam();
  std::vector<std::unique_ptr<QueuedPicture>> pictures;
  ReorderQueue queue;
  for (size_t i = 0; i < c.pictures.size(); ++i) {
    const auto& p = c.pictures[i];
    pictures.push_back(std::make_unique<QueuedPicture>(p.type, p.start, p.start + 400));
    pictures.back()->store.picture.negativeTime = p.start < 0;
    pictures.back()->store.picture.prerollSample = p.preroll;
    pictures.back()->store.picture.sampleOffset = int64_t(i) * 100;
    ASSERT_EQ(queue.Push(&pictures.back()->store), 0);
  }
  const FrameStore& reference = pictures[pictures.size() - 2]->store;
  const FrameStore& b = pictures.back()->store;
  std::vector<const FrameStore*> order;
  while (const FrameStore* next = queue.Pop()) order.push_back(next);
  ASSERT_EQ(order.size(), pictures.size());
  EXPECT_EQ(order.back(), &reference);
  EXPECT_EQ(order[order.size() - 2], &b);
  EXPECT_FALSE(b.picture.negativeTime);
  EXPECT_EQ(!reference.picture.negativeTime, c.referenceShown);
  if (c.referenceShown) {
    EXPECT_EQ(StartTime(reference.picture.time), StartTime(b.picture.time) + 400);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReferenceStampedBeforeTheStart,
    testing::Values(StampedBeforeCase{"DecodingOrderAtTheStartOfAPass", {{0, -1200}, {1, -800}, {2, 0}}, true},
                    StampedBeforeCase{"AfterPicturesShown", {{0, 0}, {1, 800}, {2, 400}, {1, -500}, {2, 1200}}, false},
                    StampedBeforeCase{"DisplayOrderBeforeAnyPictureShown",
                                      {{0, -2000}, {1, -1200}, {2, -1600}, {1, -500}, {2, 0}},
                                      false},
                    // A seek into the last group: the I-VOP's leading B-VOPs
                    // are not decoded, the P-VOP past the end comes next.
                    StampedBeforeCase{"MarkedPrerollAtTheStartOfAPass",
                                      {{0, -1200}, {1, -10400, true}, {2, 0}},
                                      false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ReorderQueue, ABPictureWithoutAHeldReferenceIsDropped) {
  QueuedPicture i(0, 0, 0), b(2, 10, 20);
  ReorderQueue queue;
  ASSERT_EQ(queue.Push(&i.store), 0);
  EXPECT_EQ(queue.Push(&b.store), 1);
  EXPECT_EQ(queue.Pending(), 1);
  EXPECT_EQ(queue.Pop(), &i.store);
  EXPECT_EQ(queue.Pop(), nullptr);
}

TEST(ReorderQueue, AFullQueueRefusesThePictureWithEPointer) {
  std::vector<QueuedPicture> pictures;
  pictures.reserve(12);
  pictures.emplace_back(0, 0, 0);
  pictures.emplace_back(1, 0, 0);
  for (int k = 0; k < 10; ++k) pictures.emplace_back(2, 1000 * k, 1000 * k);
  ReorderQueue queue;
  int refused = 0;
  for (QueuedPicture& p : pictures) refused += queue.Push(&p.store) == kEnginePointerError;
  EXPECT_EQ(refused, 1);
  EXPECT_EQ(queue.Count(), ReorderQueue::kCapacity);
  EXPECT_EQ(queue.Push(nullptr), kEnginePointerError);
  // Every picture but the refused one is shown, the held P last.
  std::vector<FrameStore*> shown;
  while (FrameStore* s = queue.Pop()) shown.push_back(s);
  ASSERT_EQ(shown.size(), pictures.size() - 1);
  EXPECT_EQ(shown.back(), &pictures[1].store);
  EXPECT_EQ(queue.Pending(), 0);
}

TEST(ReorderQueue, PopNamesTheNextPictureAndEndsWithTheHeldReference) {
  QueuedPicture i(0, 0, 0), p(1, 3000, 3400), b(2, 1000, 1400);
  ReorderQueue queue;
  queue.Push(&i.store);
  queue.Push(&p.store);
  queue.Push(&b.store);
  EXPECT_EQ(queue.Ready(), 1);
  EXPECT_EQ(queue.Pending(), 3);
  EXPECT_EQ(queue.References(), 2);
  FrameStore* first = queue.Pop();
  EXPECT_EQ(first->next, &b.store);
  FrameStore* second = queue.Pop();
  EXPECT_EQ(second, &b.store);
  EXPECT_EQ(second->next, &p.store);
  FrameStore* third = queue.Pop();
  EXPECT_EQ(third, &p.store);
  EXPECT_EQ(third->next, nullptr);
  EXPECT_EQ(queue.References(), 0);
  EXPECT_EQ(queue.Pending(), 0);
}

// Showing only the queued pictures leaves the held reference held, so a B
// picture decoded next still comes out before it.
TEST(ReorderQueue, PoppingTheQueuedPicturesKeepsTheHeldReferenceForTheNextB) {
  QueuedPicture i(0, 0, 0), p(1, 3000, 3400), b(2, 1000, 1400);
  ReorderQueue queue;
  queue.Push(&i.store);
  queue.Push(&p.store);
  EXPECT_EQ(queue.PopQueued(), &i.store);
  EXPECT_EQ(queue.PopQueued(), nullptr);
  EXPECT_TRUE(queue.Holding());
  ASSERT_EQ(queue.Push(&b.store), 0);
  EXPECT_EQ(queue.Pop(), &b.store);
  EXPECT_EQ(queue.Pop(), &p.store);
  EXPECT_EQ(queue.References(), 0);
}

// A reference held while nothing else waits (the one before it was shown
// already): the B picture decoded next comes out before it, and a held
// reference alone still comes out.
TEST(ReorderQueue, AHeldReferenceWaitsForTheBPicturesBeforeIt) {
  QueuedPicture p(1, 3000, 3400), b(2, 2000, 2400), next(1, 5000, 5400);
  ReorderQueue queue;
  ASSERT_EQ(queue.Hold(&p.store), 0);
  EXPECT_EQ(queue.Pending(), 1);
  EXPECT_EQ(queue.Ready(), 0);
  ASSERT_EQ(queue.Push(&b.store), 0);
  ASSERT_EQ(queue.Push(&next.store), 0);
  EXPECT_EQ(queue.Ready(), 1);
  EXPECT_EQ(queue.Pop(), &b.store);
  EXPECT_EQ(queue.Pop(), &p.store);
  EXPECT_EQ(queue.Pop(), &next.store);
  EXPECT_EQ(queue.Pending(), 0);

  ASSERT_EQ(queue.Hold(&p.store), 0);
  EXPECT_EQ(queue.Pop(), &p.store);
  EXPECT_EQ(queue.References(), 0);
  EXPECT_EQ(queue.Pop(), nullptr);
}

}  // namespace
}  // namespace mpeg4dec_test
