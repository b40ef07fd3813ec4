#pragma once
// The decoder's IModuleConfig, through which the codec views read each
// picture's record.

#include "moduleconfig/interfaces.h"
#include "platform/com/com_ptr.h"
#include "platform/dshow/interfaces.h"

// The interface, or null when the decoder has none.
inline ComPtr<IModuleConfig> ModuleConfigOf(IBaseFilter* decoder) {
  ComPtr<IModuleConfig> config;
  if (FAILED(decoder->QueryInterface(IID_IModuleConfig, config.ReleaseAndGetVoidAddress()))) return nullptr;
  return config;
}
