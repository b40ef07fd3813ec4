/*
 * Holds the two aspect-ratio tables, chooses one from the selector's pending value and looks up
 * texts in a table. The same number means different things in each: 2 is "0.6735" in the pel table
 * and "4:3" in the display table, so a text is only right with the table currently selected.
 */
#include "mpeg4dec/filter/pages/aspect_ratio_tables.h"

#include "platform/com/com_ptr.h"

namespace settings_page {

namespace {

constexpr AspectRatioEntry kPelAspectRatios[] = {
    {1, "1.0000 - Square Pels"},
    {2, "0.6735"},
    {3, "0.7031 - 16:9 625 lines"},
    {4, "0.7615"},
    {5, "0.8055"},
    {6, "0.8437 - 16:9 525 lines"},
    {7, "0.8935"},
    {8, "0.9157 - CCIR601 625 lines (PAL)"},
    {9, "0.9815"},
    {10, "1.0255"},
    {11, "1.0695"},
    {12, "1.0950 - CCIR601 525 lines (NTSC)"},
    {13, "1.1575"},
    {14, "1.2015"},
};

constexpr AspectRatioEntry kDisplayAspectRatios[] = {
    {1, "square pels"},
    {2, "4:3"},
    {3, "16:9"},
    {4, "2.21:1"},
};

}  // namespace

std::span<const AspectRatioEntry> AspectRatioTable(IModuleConfig* config) {
  ComPtr<IParamConfig> selector;
  if (config && SUCCEEDED(config->GetParamConfig(&kAspectRatioSelector, selector.ReleaseAndGetAddressOf()))) {
    Variant value, wide;
    // Widening to 64 bits lets one comparison serve any convertible type; if a step fails, the
    // display table is returned.
    if (SUCCEEDED(selector->GetValue(&value, FALSE)) && SUCCEEDED(VariantChangeType(&wide, &value.Get(), 0, VT_I8))) {
      int64_t v = wide.Get().llVal;
      if (v == 0 || v == 1 || v == 13 || v == 15) return kPelAspectRatios;
    }
  }
  return kDisplayAspectRatios;
}

std::optional<std::string> AspectRatioText(std::span<const AspectRatioEntry> table, int64_t value) {
  for (const AspectRatioEntry& e : table)
    if (e.value == value) return std::string(e.text);
  // Zero, for example, is in neither table.
  return std::nullopt;
}

}  // namespace settings_page
