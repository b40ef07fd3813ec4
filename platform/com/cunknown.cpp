#include "platform/com/cunknown.h"

CUnknown::CUnknown(const char* name, IUnknown* outer)
    : name_(name ? name : ""), owner_(outer ? outer : &inner_) {
  ModuleLock::Lock();
}

CUnknown::~CUnknown() { ModuleLock::Unlock(); }

HRESULT CUnknown::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (riid == IID_IUnknown) return GetInterface(&inner_, ppv);
  return E_NOINTERFACE;
}

ULONG CUnknown::NonDelegatingAddRef() { return m_cRef.fetch_add(1, std::memory_order_relaxed) + 1; }

ULONG CUnknown::NonDelegatingRelease() {
  ULONG left = m_cRef.fetch_sub(1, std::memory_order_acq_rel) - 1;
  if (left == 0) {
    // Guards against a release made from inside the destructor (a member
    // that briefly references its owner).
    m_cRef.store(1, std::memory_order_relaxed);
    delete this;
  }
  return left;
}
