/*
 * Follows the life of a reference-counted object from creation to the release that destroys it,
 * first with bare interface pointers, then through ComPtr, then from several threads. A test
 * object reports its own destruction through a bool owned by the test, so the checks can tell
 * which release was the last. The small interfaces exist only to give QueryInterface something to
 * find or refuse.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/com/com_ptr.h"

namespace {

struct IFirst : IUnknown {
  static constexpr IID iid = MakeGuid("{11111111-0000-0000-0000-000000000001}");
  virtual int First() = 0;
};
struct ISecond : IUnknown {
  static constexpr IID iid = MakeGuid("{11111111-0000-0000-0000-000000000002}");
  virtual int Second() = 0;
};
struct IUnrelated : IUnknown {
  static constexpr IID iid = MakeGuid("{11111111-0000-0000-0000-000000000003}");
};

// Both interfaces derive from IUnknown separately, so one object contains two IUnknown bases. That
// is why the identity check below is not trivially true.
class Both : public ComObject<IFirst, ISecond> {
 public:
  explicit Both(bool* destroyed) : destroyed_(destroyed) {}
  int First() override { return 1; }
  int Second() override { return 2; }

 protected:
  // The flag is written through a pointer, so the test's bool must be declared before, and
  // outlive, the pointers that keep the object alive.
  ~Both() override { *destroyed_ = true; }

 private:
  bool* destroyed_;
};

TEST(ComObject, DiesExactlyWhenTheLastReferenceGoes) {
  bool destroyed = false;
  long before = ModuleLock::Count();
  IFirst* first = nullptr;
  ASSERT_EQ(CreateComObject<Both>(IFirst::iid, reinterpret_cast<void**>(&first), &destroyed), S_OK);
  EXPECT_EQ(ModuleLock::Count(), before + 1);
  // Creation already gave one reference, so the counts run 2, 1, 0.
  EXPECT_EQ(first->AddRef(), 2u);
  EXPECT_EQ(first->Release(), 1u);
  EXPECT_FALSE(destroyed);
  EXPECT_EQ(first->Release(), 0u);
  EXPECT_TRUE(destroyed);
  EXPECT_EQ(ModuleLock::Count(), before);
}

TEST(ComObject, QueryInterfaceFindsEachInterfaceAndOneIdentity) {
  bool destroyed = false;
  ComPtr<IFirst> first;
  ASSERT_EQ(CreateComObject<Both>(IFirst::iid, first.ReleaseAndGetVoidAddress(), &destroyed), S_OK);

  ComPtr<ISecond> second;
  ASSERT_EQ(first.As(&second), S_OK);
  EXPECT_EQ(second->Second(), 2);

  ComPtr<IUnknown> a, b;
  ASSERT_EQ(first.As(&a), S_OK);
  ASSERT_EQ(second.As(&b), S_OK);
  EXPECT_EQ(a.Get(), b.Get()) << "IUnknown must be the same pointer from every interface";

  ComPtr<IUnrelated> none;
  // Starts non-null so that the null seen afterwards proves the failed query cleared it.
  void* raw = reinterpret_cast<void*>(1);
  EXPECT_EQ(first->QueryInterface(IUnrelated::iid, &raw), E_NOINTERFACE);
  EXPECT_EQ(raw, nullptr);
  EXPECT_EQ(first->QueryInterface(IFirst::iid, nullptr), E_POINTER);

  // Four smart pointers share the object here, and only clearing the fourth may destroy it.
  first = nullptr;
  second = nullptr;
  a = nullptr;
  EXPECT_FALSE(destroyed);
  b = nullptr;
  EXPECT_TRUE(destroyed);
}

TEST(ComPtr, CopiesAddReferencesMovesDoNot) {
  bool destroyed = false;
  IFirst* raw = nullptr;
  ASSERT_EQ(CreateComObject<Both>(IFirst::iid, reinterpret_cast<void**>(&raw), &destroyed), S_OK);
  ComPtr<IFirst> owner;
  owner.Attach(raw);  // takes the creation reference
  {
    ComPtr<IFirst> copy = owner;
    ComPtr<IFirst> moved = std::move(copy);
    EXPECT_FALSE(copy);
    EXPECT_EQ(moved.Get(), raw);
    // The owner holds one reference and the moved pointer another; the emptied copy holds none, so
    // this one is the third.
    EXPECT_EQ(raw->AddRef(), 3u);
    raw->Release();
  }
  IFirst* detached = owner.Detach();
  EXPECT_FALSE(owner);
  EXPECT_FALSE(destroyed);
  IFirst* out = nullptr;
  // Constructing from a raw pointer adds a reference, unlike Attach, so the one handed back by
  // Detach must still be released. The count goes 1, 2, 1, then 2 with CopyTo and 1 after Reset.
  ComPtr<IFirst> again(detached);
  detached->Release();
  ASSERT_EQ(again.CopyTo(&out), S_OK);
  again.Reset();
  EXPECT_FALSE(destroyed);
  out->Release();
  EXPECT_TRUE(destroyed);
}

TEST(ComObject, ConcurrentAddRefReleaseKeepsTheCount) {
  bool destroyed = false;
  ComPtr<IFirst> obj;
  ASSERT_EQ(CreateComObject<Both>(IFirst::iid, obj.ReleaseAndGetVoidAddress(), &destroyed), S_OK);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 20000; ++i) {
        obj->AddRef();
        obj->Release();
      }
    });
  for (auto& t : threads) t.join();
  // After 80000 balanced pairs only the reference of obj remains, so a lost update would show as a
  // number other than 2.
  EXPECT_EQ(obj->AddRef(), 2u);
  obj->Release();
  obj = nullptr;
  EXPECT_TRUE(destroyed);
}

}  // namespace
