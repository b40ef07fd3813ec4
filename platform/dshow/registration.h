#pragma once
// What a filter module tells the outside world: its table of classes
// (CFactoryTemplate) with the filter data each one registers, and the
// entry points built from that table. The table is passed in, so the
// library holds no module-wide symbol of its own.

#include <span>

#include "platform/com/class_factory.h"
#include "platform/com/cunknown.h"
#include "platform/dshow/types.h"

using UINT = uint32_t;

struct AMOVIESETUP_MEDIATYPE {
  const GUID* clsMajorType;
  const GUID* clsMinorType;
};

struct AMOVIESETUP_PIN {
  const char16_t* strName;
  BOOL bRendered;
  BOOL bOutput;
  BOOL bZero;
  BOOL bMany;
  const CLSID* clsConnectsToFilter;
  const char16_t* strConnectsToPin;
  UINT nMediaTypes;
  const AMOVIESETUP_MEDIATYPE* lpMediaType;
};

struct AMOVIESETUP_FILTER {
  const CLSID* clsID;
  const char16_t* strName;
  DWORD dwMerit;
  UINT nPins;
  const AMOVIESETUP_PIN* lpPin;
};

// Makes one object; `outer` is the aggregating unknown or null. On failure
// the function sets *phr and may return null.
using LPFNNewCOMObject = CUnknown* (*)(IUnknown* outer, HRESULT* phr);
// Called when the module loads (TRUE) and unloads (FALSE), per class.
using LPFNInitRoutine = void (*)(BOOL loading, const CLSID* clsid);

struct CFactoryTemplate {
  const char16_t* m_Name;
  const CLSID* m_ClsID;
  LPFNNewCOMObject m_lpfnNew;
  LPFNInitRoutine m_lpfnInit;
  const AMOVIESETUP_FILTER* m_pAMovieSetup_Filter;

  bool IsClassID(REFCLSID clsid) const { return m_ClsID && *m_ClsID == clsid; }
};

// DllGetClassObject over a module's table: a class factory for `clsid`, or
// CLASS_E_CLASSNOTAVAILABLE.
HRESULT DllGetClassObjectFromTemplates(std::span<const CFactoryTemplate> templates, REFCLSID clsid, REFIID riid,
                                       void** ppv);
// DllCanUnloadNow: S_OK once no object of the module lives and no server
// lock is held.
HRESULT DllCanUnloadNowHelper();

// DllRegisterServer / DllUnregisterServer over a module's table: registers
// each class in the class registry (its file found from the table's own
// address) and, for templates with filter data, that data for graph
// building; unregistering removes both. The first failure is returned.
HRESULT AMovieDllRegisterServer2(const CFactoryTemplate* templates, int count, BOOL doRegister);

// Adds the engine's own classes (the filter graph, the file source and the
// system clock) to this program's built-in class table. Call once at start.
void RegisterBuiltinClasses();
