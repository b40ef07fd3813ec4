/*
 * Shows how an inner object built on CUnknown can live inside an outer one, or on its own. When
 * aggregated, its public interface sends identity and counting to the outer object, while the
 * outer keeps the inner alive through the separate non-delegating unknown. The last tests cover
 * the standalone case and the guard that turns exceptions into result codes.
 */
#include <gtest/gtest.h>

#include "platform/com/com_ptr.h"
#include "platform/com/cunknown.h"

namespace {

struct IInner : IUnknown {
  static constexpr IID iid = MakeGuid("{22222222-0000-0000-0000-000000000001}");
  virtual int Value() = 0;
};
struct IOuterOnly : IUnknown {
  static constexpr IID iid = MakeGuid("{22222222-0000-0000-0000-000000000002}");
};

class Inner : public CUnknown, public IInner {
 public:
  Inner(IUnknown* outer, bool* destroyed) : CUnknown("Inner", outer), destroyed_(destroyed) {}
  ~Inner() override { *destroyed_ = true; }
  DECLARE_IUNKNOWN
  HRESULT NonDelegatingQueryInterface(REFIID riid, void** ppv) override {
    // The cast picks the IInner base before the pointer is stored, because the caller will treat
    // the raw address as an IInner.
    if (riid == IInner::iid) return GetInterface(static_cast<IInner*>(this), ppv);
    return CUnknown::NonDelegatingQueryInterface(riid, ppv);
  }
  int Value() override { return 42; }

 private:
  bool* destroyed_;
};

// Aggregates Inner and hands out IInner as its own.
class Outer : public ComObject<IOuterOnly> {
 public:
  explicit Outer(bool* innerDestroyed) {
    auto* inner = new Inner(this, innerDestroyed);
    // A reference taken through the non-delegating unknown counts on the inner object itself.
    // Taken through IInner it would count on the outer object, which would then keep itself alive.
    inner_ = inner->NonDelegatingUnknown();
    // A CUnknown object starts with a count of zero, so the outer must take the first reference.
    inner_->AddRef();
  }
  ~Outer() override { inner_->Release(); }

 protected:
  void* QueryExtra(REFIID riid) override {
    void* p = nullptr;
    if (riid == IInner::iid && SUCCEEDED(inner_->QueryInterface(riid, &p))) {
      // The inner object's interface counts on us; undo the extra reference
      // ComObject's QueryInterface adds on top.
      static_cast<IUnknown*>(p)->Release();
      return p;
    }
    return nullptr;
  }

 private:
  IUnknown* inner_;
};

TEST(AggregatedObject, DelegatesIdentityAndCountsToTheOuterUnknown) {
  bool innerDestroyed = false;
  // Unlike Inner, a ComObject starts with one reference, which belongs to the test and is given up
  // by the explicit Release below.
  auto* outer = new Outer(&innerDestroyed);
  ComPtr<IInner> inner;
  ASSERT_EQ(outer->QueryInterface(IInner::iid, inner.ReleaseAndGetVoidAddress()), S_OK);
  EXPECT_EQ(inner->Value(), 42);

  // QueryInterface through the inner interface reaches the outer object.
  ComPtr<IOuterOnly> back;
  EXPECT_EQ(inner->QueryInterface(IOuterOnly::iid, back.ReleaseAndGetVoidAddress()), S_OK);
  // Identity is compared as raw IUnknown pointers; each successful query adds a reference, hence
  // the two releases.
  IUnknown* id1 = nullptr;
  IUnknown* id2 = nullptr;
  inner->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&id1));
  outer->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&id2));
  EXPECT_EQ(id1, id2);
  id1->Release();
  id2->Release();

  back = nullptr;
  outer->Release();
  EXPECT_FALSE(innerDestroyed);  // `inner` still holds the outer object
  inner = nullptr;
  EXPECT_TRUE(innerDestroyed);
}

TEST(AggregatedObject, StandsAloneWithoutAnOuterUnknown) {
  bool destroyed = false;
  auto* obj = new Inner(nullptr, &destroyed);
  IUnknown* self = obj->NonDelegatingUnknown();
  // With no outer object given, the object is its own owner.
  EXPECT_EQ(obj->GetOwner(), self);
  self->AddRef();
  ComPtr<IInner> i;
  EXPECT_EQ(self->QueryInterface(IInner::iid, i.ReleaseAndGetVoidAddress()), S_OK);
  // The query's out pointer is self itself, so the last reference is given up through obj
  // afterwards.
  EXPECT_EQ(self->QueryInterface(IOuterOnly::iid, reinterpret_cast<void**>(&self)), E_NOINTERFACE);
  i = nullptr;
  EXPECT_FALSE(destroyed);
  obj->Release();
  EXPECT_TRUE(destroyed);
}

TEST(GuardedCall, TurnsExceptionsIntoResults) {
  // An allocation failure keeps its own code, any other thrown type becomes E_UNEXPECTED, and a
  // normal return value passes through unchanged.
  EXPECT_EQ(GuardedCall([]() -> HRESULT { throw std::bad_alloc(); }), E_OUTOFMEMORY);
  EXPECT_EQ(GuardedCall([]() -> HRESULT { throw 5; }), E_UNEXPECTED);
  EXPECT_EQ(GuardedCall([] { return S_FALSE; }), S_FALSE);
}

}  // namespace
