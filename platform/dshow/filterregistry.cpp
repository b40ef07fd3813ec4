/*
 * Stores, reads and searches the registry records that describe filters, each pin packed into one
 * string by FormatPin and cut apart again by ParsePin. RegisterFilter writes a class's data and
 * lists the class under the Filters key; Candidates walks that list, reloads each class through
 * ReadFilter and keeps the ones whose input pins take an offered type. The extension functions
 * keep a separate table from file extension to source class. Nothing is cached between calls, so a
 * change in the registry shows at the next lookup.
 */
#include "platform/dshow/filterregistry.h"

#include <algorithm>
#include <charconv>

#include "platform/registry/registry.h"

namespace filter_registry {

namespace {

constexpr std::string_view kFiltersKey = "Filters";
constexpr std::string_view kExtensionsKey = "SourceExtensions";

std::string FilterDataKey(REFCLSID clsid) { return "CLSID\\" + GuidToString(clsid) + "\\FilterData"; }

// Folds ASCII letters only, whatever the locale; other bytes, such as those of UTF-8 sequences,
// pass through unchanged.
std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return out;
}

bool Ok(LONG rc) { return rc == ERROR_SUCCESS; }

}  // namespace

// A pin "In" with flags 0 and two types becomes "In|0|{a}/{b};{c}/{d}". Without types the text
// ends in the second bar, which ParsePin reads back as an empty list.
std::string FormatPin(const RegisteredPin& pin) {
  std::string text = pin.name + "|" + std::to_string(pin.flags) + "|";
  for (size_t i = 0; i < pin.types.size(); ++i) {
    if (i) text += ';';
    text += GuidToString(pin.types[i].major) + "/" + GuidToString(pin.types[i].sub);
  }
  return text;
}

std::optional<RegisteredPin> ParsePin(std::string_view text) {
  // The name may itself hold '|': the two fields after it are cut from the end.
  size_t typesBar = text.rfind('|');
  // A bar at position 0 leaves no room for the flags bar, and typesBar - 1 would wrap round to
  // npos and search the whole text again.
  if (typesBar == std::string_view::npos || typesBar == 0) return std::nullopt;
  size_t flagsBar = text.rfind('|', typesBar - 1);
  if (flagsBar == std::string_view::npos) return std::nullopt;
  RegisteredPin pin;
  pin.name = std::string(text.substr(0, flagsBar));
  std::string_view flags = text.substr(flagsBar + 1, typesBar - flagsBar - 1);
  auto [end, ec] = std::from_chars(flags.data(), flags.data() + flags.size(), pin.flags);
  // The number must fill its field: "2x" stops before the end and fails, as do an empty field, a
  // number too large for a DWORD and bits outside the four known flags.
  if (flags.empty() || ec != std::errc() || end != flags.data() + flags.size() || pin.flags > 0xF)
    return std::nullopt;
  std::string_view types = text.substr(typesBar + 1);
  while (!types.empty()) {
    size_t semi = types.find(';');
    // For the last type semi is npos, so substr takes all that is left.
    std::string_view one = types.substr(0, semi);
    size_t slash = one.find('/');
    if (slash == std::string_view::npos) return std::nullopt;
    auto major = ParseGuid(one.substr(0, slash));
    auto sub = ParseGuid(one.substr(slash + 1));
    if (!major || !sub) return std::nullopt;
    pin.types.push_back({*major, *sub});
    if (semi == std::string_view::npos) break;
    types.remove_prefix(semi + 1);
    if (types.empty()) return std::nullopt;  // a dangling ';'
  }
  return pin;
}

HRESULT RegisterFilter(const RegisteredFilter& filter) {
  const std::string key = FilterDataKey(filter.clsid);
  // A new registration replaces the old one whole, so no stale pin lingers.
  RegDeleteTree(HKEY_CLASSES_ROOT, key);
  bool ok = Ok(RegWriteString(HKEY_CLASSES_ROOT, key, "Name", filter.name)) &&
            Ok(RegWriteDword(HKEY_CLASSES_ROOT, key, "Merit", filter.merit));
  for (size_t i = 0; ok && i < filter.pins.size(); ++i)
    ok = Ok(RegWriteString(HKEY_CLASSES_ROOT, key, "Pin" + std::to_string(i), FormatPin(filter.pins[i])));
  // The Filters entry comes last and only after every other write succeeded, so a first
  // registration that breaks off midway is not listed for Candidates.
  ok = ok && Ok(RegWriteDword(HKEY_CLASSES_ROOT, kFiltersKey, GuidToString(filter.clsid), filter.merit));
  return ok ? S_OK : SELFREG_E_CLASS;
}

HRESULT UnregisterFilter(REFCLSID clsid) {
  LONG rc = RegDeleteTree(HKEY_CLASSES_ROOT, FilterDataKey(clsid));
  // A missing key counts as removed. The Filters entry is still deleted when this step fails, and
  // ok carries the failure to the end.
  bool ok = rc == ERROR_SUCCESS || rc == ERROR_FILE_NOT_FOUND;
  HKEY filters = nullptr;
  if (Ok(RegOpenKeyEx(HKEY_CLASSES_ROOT, kFiltersKey, &filters))) {
    rc = RegDeleteValue(filters, GuidToString(clsid));
    ok = ok && (rc == ERROR_SUCCESS || rc == ERROR_FILE_NOT_FOUND);
    RegCloseKey(filters);
  }
  return ok ? S_OK : SELFREG_E_CLASS;
}

std::optional<RegisteredFilter> ReadFilter(REFCLSID clsid) {
  const std::string key = FilterDataKey(clsid);
  auto name = RegReadString(HKEY_CLASSES_ROOT, key, "Name");
  auto merit = RegReadDword(HKEY_CLASSES_ROOT, key, "Merit");
  if (!name || !merit) return std::nullopt;
  RegisteredFilter filter;
  filter.clsid = clsid;
  filter.name = *name;
  filter.merit = *merit;
  // Pins are numbered without gaps from 0, so the first missing number ends the list. One pin that
  // does not parse rejects the whole filter.
  for (size_t i = 0;; ++i) {
    auto text = RegReadString(HKEY_CLASSES_ROOT, key, "Pin" + std::to_string(i));
    if (!text) break;
    auto pin = ParsePin(*text);
    if (!pin) return std::nullopt;
    filter.pins.push_back(std::move(*pin));
  }
  return filter;
}

bool TypeMatches(const RegisteredMediaType& registered, const AM_MEDIA_TYPE& offered) {
  auto same = [](const GUID& a, const GUID& b) { return a == b || a == GUID_NULL || b == GUID_NULL; };
  return same(registered.major, offered.majortype) && same(registered.sub, offered.subtype);
}

namespace {

bool TakesAny(const RegisteredFilter& filter, std::span<const CMediaType> offered) {
  for (const RegisteredPin& pin : filter.pins) {
    if (pin.IsOutput()) continue;
    // An input pin without types accepts anything, even an empty offer; a pin with types needs at
    // least one match.
    if (pin.types.empty()) return true;
    for (const RegisteredMediaType& t : pin.types)
      for (const CMediaType& mt : offered)
        if (TypeMatches(t, mt)) return true;
  }
  return false;
}

}  // namespace

std::vector<RegisteredFilter> Candidates(std::span<const CMediaType> offered) {
  std::vector<RegisteredFilter> found;
  HKEY filters = nullptr;
  if (!Ok(RegOpenKeyEx(HKEY_CLASSES_ROOT, kFiltersKey, &filters))) return found;
  for (DWORD i = 0;; ++i) {
    std::string name;
    DWORD type = 0, size = 0;
    LONG rc = RegEnumValue(filters, i, &name, &type, nullptr, &size);
    if (rc == ERROR_NO_MORE_ITEMS) break;
    // Only the value's name is wanted, so ERROR_MORE_DATA for the data that was not fetched is no
    // reason to stop.
    if (rc != ERROR_SUCCESS && rc != ERROR_MORE_DATA) break;
    auto clsid = ParseGuid(name);
    if (!clsid) continue;
    auto filter = ReadFilter(*clsid);
    // The merit tested is the one in the filter's own data, not the copy stored beside its class
    // id under Filters.
    if (!filter || filter->merit <= MERIT_DO_NOT_USE || !TakesAny(*filter, offered)) continue;
    found.push_back(std::move(*filter));
  }
  RegCloseKey(filters);
  std::stable_sort(found.begin(), found.end(), [](const RegisteredFilter& a, const RegisteredFilter& b) {
    if (a.merit != b.merit) return a.merit > b.merit;
    // Equal merits fall back to the class id text, so the order does not depend on how the
    // registry enumerates its values.
    return GuidToString(a.clsid) < GuidToString(b.clsid);
  });
  return found;
}

HRESULT RegisterSourceExtension(std::string_view extension, REFCLSID clsid) {
  return Ok(RegWriteString(HKEY_CLASSES_ROOT, kExtensionsKey, Lower(extension), GuidToString(clsid)))
             ? S_OK
             : SELFREG_E_CLASS;
}

HRESULT UnregisterSourceExtension(std::string_view extension) {
  HKEY key = nullptr;
  if (!Ok(RegOpenKeyEx(HKEY_CLASSES_ROOT, kExtensionsKey, &key))) return S_OK;
  LONG rc = RegDeleteValue(key, Lower(extension));
  RegCloseKey(key);
  return rc == ERROR_SUCCESS || rc == ERROR_FILE_NOT_FOUND ? S_OK : SELFREG_E_CLASS;
}

std::optional<CLSID> SourceForExtension(std::string_view extension) {
  // A file name without an extension arrives here as an empty string and has no entry to look up.
  if (extension.empty()) return std::nullopt;
  auto text = RegReadString(HKEY_CLASSES_ROOT, kExtensionsKey, Lower(extension));
  if (!text) return std::nullopt;
  return ParseGuid(*text);
}

}  // namespace filter_registry
