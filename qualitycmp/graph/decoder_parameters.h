#pragma once
// The decoder settings every opened media file gets: for each decoder the
// comparer knows, its values in order through IModuleConfig, then one
// ApplyChanges. Decoders the graph does not hold are skipped.

#include <cstdint>
#include <vector>

#include "platform/com/com_ptr.h"
#include "platform/com/guid.h"
#include "platform/dshow/interfaces.h"

struct DecoderParameter {
  GUID id;
  int32_t value;
};

struct DecoderSettings {
  // The first of these classes found in the graph gets the values.
  std::vector<CLSID> classes;
  std::vector<DecoderParameter> values;
};

// In the order they are applied.
const std::vector<DecoderSettings>& ComparisonDecoderSettings();

// Sets the table on the graph's decoders. Failures of single values or of
// ApplyChanges leave that decoder as it was and do not stop the others.
void ConfigureDecoders(IFilterGraph* graph);

// The graph's first filter of class `clsid`, or null.
ComPtr<IBaseFilter> FindFilterByClass(IFilterGraph* graph, REFCLSID clsid);
