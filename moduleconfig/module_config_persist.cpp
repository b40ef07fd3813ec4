// The saved forms of a parameter set: the stream image and the two registry
// forms.

#include <cstring>
#include <deque>
#include <new>

#include "moduleconfig/module_config.h"
#include "moduleconfig/stream_image.h"
#include "platform/com/com_ptr.h"
#include "platform/com/memory_stream.h"
#include "platform/text/utf.h"

namespace ModuleConfig {

namespace {

constexpr char kStreamValueName[] = "SaveToRegistry";
// The longest text the per-value form reads back, in characters.
constexpr size_t kMaxRegistryText = 259;

// The types that the per-value form keeps as a DWORD. The list must match the integer cases in
// SavePerValueForm: a type found only there would be written but not read back.
bool IsIntegerType(VARTYPE vt) {
  switch (vt) {
    case VT_I2: case VT_I4: case VT_ERROR: case VT_BOOL: case VT_I1: case VT_UI1: case VT_UI2:
    case VT_UI4: case VT_INT: case VT_UINT: case VT_HRESULT:
      return true;
    default:
      return false;
  }
}

// Closes a registry key when it goes.
struct KeyCloser {
  // Stays null until a key is opened, so the early returns after a failed open close nothing and
  // the later ones need no cleanup of their own.
  HKEY key = nullptr;
  ~KeyCloser() {
    if (key) RegCloseKey(key);
  }
};

}  // namespace

// Load reads the fields back in this order: tag, version, count, then id, value and visibility for
// each entry. A change of order or width here needs the same change there.
std::vector<uint8_t> CModuleConfig::SaveImage() {
  ImageWriter w;
  w.Guid(ModuleConfigStreamTag);
  w.U32(version_);
  uint32_t count = 0;
  // The count precedes the entries, so it is worked out in a pass of its own. It must use the same
  // read-only test as the loop below, because Load reads exactly that many entries.
  for (const auto& p : params_) count += p->IsReadOnly() ? 0 : 1;
  w.U32(count);
  for (const auto& p : params_) {
    if (p->IsReadOnly()) continue;
    Variant value;
    // TRUE asks for the value in effect, so changes still pending are not saved.
    p->GetValue(&value, TRUE);
    w.Guid(p->Id());
    w.Value(value.Get());
    w.U32(p->IsVisible() ? 1 : 0);
  }
  return w.Bytes();
}

HRESULT CModuleConfig::Save(IStream* stream, BOOL) {
  if (!stream) return E_POINTER;
  std::vector<uint8_t> image;
  try {
    image = SaveImage();
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  ULONG written = 0;
  HRESULT hr = stream->Write(image.data(), ULONG(image.size()), &written);
  if (FAILED(hr)) return hr;
  // A stream may report success and still take fewer bytes than offered; that cut image is
  // reported as a full medium.
  return written == image.size() ? S_OK : STG_E_MEDIUMFULL;
}

HRESULT CModuleConfig::GetSizeMax(uint64_t* size) {
  if (!size) return E_POINTER;
  // The fixed head of the image: 16 bytes of tag, 4 of version and 4 of entry count.
  uint64_t n = 24;
  for (const auto& p : params_)
    if (!p->IsReadOnly()) n += p->GetPersistSize();
  *size = n;
  return S_OK;
}

HRESULT CModuleConfig::Load(IStream* stream) {
  if (!stream) return E_POINTER;
  ImageReader r(stream);
  GUID tag;
  uint32_t version = 0;
  if (!r.Guid(&tag) || !r.U32(&version)) return E_FAIL;
  if (tag != ModuleConfigStreamTag) return E_FAIL;
  const uint32_t previous = version_;
  // Stored before the call because CheckVersion takes no argument and looks at Version(). Each
  // failure from here on must put the previous number back.
  version_ = version;
  HRESULT accepted = E_FAIL;
  try {
    accepted = CheckVersion();
  } catch (...) {
  }
  // Only S_OK accepts the version. S_FALSE refuses it, and so does an exception, which leaves
  // accepted at E_FAIL.
  if (accepted != S_OK) {
    version_ = previous;
    return E_FAIL;
  }

  // The whole image is read before any value is touched, so a damaged one
  // changes nothing.
  struct Entry {
    GUID id;
    Variant value;
    uint32_t visible = 0;
  };
  // A deque grows without moving the entries it already holds. Nothing is reserved from the count
  // in the stream, so an overlarge count just ends at the first read that fails.
  std::deque<Entry> entries;
  try {
    uint32_t count = 0;
    bool ok = r.U32(&count);
    for (uint32_t i = 0; ok && i < count; ++i) {
      Entry& e = entries.emplace_back();
      ok = r.Guid(&e.id) && r.Value(e.value.Ptr()) && r.U32(&e.visible);
    }
    if (!ok) {
      version_ = previous;
      return E_FAIL;
    }
  } catch (const std::bad_alloc&) {
    version_ = previous;
    return E_FAIL;
  }

  for (Entry& e : entries) {
    CBaseParam* p = Find(&e.id);
    // An id this set does not have is passed over, so an image with extra parameters still loads
    // the rest.
    if (!p) continue;
    p->SetValue(e.value.Ptr(), FALSE);  // a refused value keeps the parameter as it was
    p->RestoreVisible(e.visible != 0);
  }
  ApplyChanges(nullptr);
  return S_OK;
}

HRESULT CModuleConfig::SaveToRegistry(HKEY root, const OLECHAR* keyPath, BOOL perValue) {
  if (!keyPath) return E_POINTER;
  std::string path = Utf16ToUtf8(keyPath);
  return perValue ? SavePerValueForm(root, path) : SaveStreamForm(root, path);
}

HRESULT CModuleConfig::LoadFromRegistry(HKEY root, const OLECHAR* keyPath, BOOL perValue) {
  if (!keyPath) return E_POINTER;
  std::string path = Utf16ToUtf8(keyPath);
  return perValue ? LoadPerValueForm(root, path) : LoadStreamForm(root, path);
}

HRESULT CModuleConfig::SaveStreamForm(HKEY root, const std::string& keyPath) {
  KeyCloser key;
  DWORD disposition = 0;
  LONG rc = RegCreateKeyEx(root, keyPath, &key.key, &disposition);
  if (rc != ERROR_SUCCESS) return HRESULT_FROM_WIN32(DWORD(rc));
  // Holds the first error while the remaining steps still run, so one value that cannot be deleted
  // does not stop the image from being written.
  LONG first = ERROR_SUCCESS;
  if (disposition == REG_OPENED_EXISTING_KEY) {
    std::vector<std::string> names;
    std::string name;
    // The names are gathered before any deletion, since deleting during the enumeration would
    // shift the indexes and skip values.
    for (DWORD i = 0; RegEnumValue(key.key, i, &name, nullptr, nullptr, nullptr) == ERROR_SUCCESS; ++i)
      names.push_back(name);
    for (const std::string& n : names) {
      rc = RegDeleteValue(key.key, n);
      if (first == ERROR_SUCCESS) first = rc;
    }
  }
  std::vector<uint8_t> image;
  try {
    image = SaveImage();
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  rc = RegSetValueEx(key.key, kStreamValueName, REG_BINARY, image.data(), DWORD(image.size()));
  if (first == ERROR_SUCCESS) first = rc;
  return HRESULT_FROM_WIN32(DWORD(first));
}

HRESULT CModuleConfig::LoadStreamForm(HKEY root, const std::string& keyPath) {
  KeyCloser key;
  DWORD disposition = 0;
  if (RegCreateKeyEx(root, keyPath, &key.key, &disposition) != ERROR_SUCCESS) return E_UNEXPECTED;
  // A key that was only just created cannot hold the image, so this is answered like a missing
  // value.
  if (disposition == REG_CREATED_NEW_KEY) return E_UNEXPECTED;
  DWORD type = 0, size = 0;
  // The first query passes no buffer and only learns the type and size; the second one fetches the
  // bytes.
  if (RegQueryValueEx(key.key, kStreamValueName, &type, nullptr, &size) != ERROR_SUCCESS) return E_UNEXPECTED;
  std::vector<uint8_t> image;
  if (type == REG_BINARY) {
    try {
      image.resize(size);
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
    if (size && RegQueryValueEx(key.key, kStreamValueName, &type, image.data(), &size) != ERROR_SUCCESS)
      return E_UNEXPECTED;
    image.resize(size);
  }
  // A value of another type stands for an empty image.
  ComPtr<IStream> stream;
  // An empty image fails in Load at the tag, so a value of the wrong type ends as E_FAIL with
  // nothing changed.
  HRESULT hr = CreateMemoryStream(stream.ReleaseAndGetAddressOf(), std::move(image));
  if (FAILED(hr)) return hr;
  return Load(stream.Get());
}

HRESULT CModuleConfig::SavePerValueForm(HKEY root, const std::string& keyPath) {
  KeyCloser key;
  LONG rc = RegCreateKeyEx(root, keyPath, &key.key, nullptr);
  if (rc != ERROR_SUCCESS) return HRESULT_FROM_WIN32(DWORD(rc));
  LONG first = ERROR_SUCCESS;
  for (const auto& p : params_) {
    // The display name serves as the value name, and in the registry an empty name means the key's
    // default value, so unnamed parameters are left out.
    if (p->IsReadOnly() || !p->DisplayName() || !*p->DisplayName()) continue;
    Variant value;
    if (FAILED(p->GetValue(&value, TRUE))) continue;
    const VARIANT& v = value.Get();
    DWORD dword = 0;
    switch (v.vt) {
      // Read unsigned, so the upper half of the DWORD is zero: a VT_I2 of -2 is stored as 65534,
      // and its low 16 bits give -2 again on loading.
      case VT_I2: case VT_UI2: dword = v.uiVal; break;
      case VT_I4: case VT_ERROR: case VT_UI4: case VT_INT: case VT_UINT: case VT_HRESULT: dword = v.ulVal; break;
      case VT_BOOL: case VT_I1: case VT_UI1: dword = v.bVal; break;
      case VT_BSTR: {
        if (SysStringLen(v.bstrVal) == 0) continue;
        std::string text = BstrToUtf8(v.bstrVal);
        rc = RegSetValueEx(key.key, p->DisplayName(), REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                           DWORD(text.size() + 1));
        if (first == ERROR_SUCCESS) first = rc;
        continue;
      }
      default: continue;
    }
    // Spelled out low byte first, the order in which LoadPerValueForm puts the bytes together:
    // 0x12345678 becomes 78 56 34 12.
    uint8_t le[4] = {uint8_t(dword), uint8_t(dword >> 8), uint8_t(dword >> 16), uint8_t(dword >> 24)};
    rc = RegSetValueEx(key.key, p->DisplayName(), REG_DWORD, le, 4);
    if (first == ERROR_SUCCESS) first = rc;
  }
  return HRESULT_FROM_WIN32(DWORD(first));
}

HRESULT CModuleConfig::LoadPerValueForm(HKEY root, const std::string& keyPath) {
  KeyCloser key;
  LONG rc = RegCreateKeyEx(root, keyPath, &key.key, nullptr);
  if (rc != ERROR_SUCCESS) return HRESULT_FROM_WIN32(DWORD(rc));
  for (const auto& p : params_) {
    if (p->IsReadOnly() || !p->DisplayName() || !*p->DisplayName()) continue;
    Variant value;
    // The default is fetched for its type: v.vt decides how the registry data is read, and the
    // data then replaces the default's payload.
    if (FAILED(p->GetDefaultValue(&value))) continue;
    VARIANT& v = *value.Ptr();
    if (IsIntegerType(v.vt)) {
      // At most four bytes of the value, whatever its registry type.
      uint8_t b[4] = {};
      DWORD size = sizeof b;
      if (RegQueryValueEx(key.key, p->DisplayName(), nullptr, b, &size) != ERROR_SUCCESS) continue;
      // Bytes the registry did not supply stay zero, so a one-byte value 05 reads as 5.
      v.ullVal = uint64_t(b[0]) | (uint64_t(b[1]) << 8) | (uint64_t(b[2]) << 16) | (uint64_t(b[3]) << 24);
    } else if (v.vt == VT_BSTR) {
      DWORD type = 0, size = 0;
      if (RegQueryValueEx(key.key, p->DisplayName(), &type, nullptr, &size) != ERROR_SUCCESS) continue;
      std::u16string text;
      if (type == REG_SZ) {
        std::string utf8(size, '\0');
        if (RegQueryValueEx(key.key, p->DisplayName(), &type, reinterpret_cast<BYTE*>(utf8.data()), &size) !=
            ERROR_SUCCESS)
          continue;
        // The stored size counts the terminator, so "ab" arrives as 3 bytes and is cut to 2.
        utf8.resize(strnlen(utf8.data(), size));
        text = Utf8ToUtf16(utf8);
        if (text.size() > kMaxRegistryText) continue;
      }
      // The default text belongs to the Variant and must be freed before its pointer is replaced.
      // A value that is not REG_SZ yields an empty text here, which CTextParam::SetValue ignores.
      SysFreeString(v.bstrVal);
      v.bstrVal = SysAllocStringLen(text.data(), uint32_t(text.size()));
    } else {
      continue;
    }
    p->SetValue(&v, FALSE);
  }
  return S_OK;
}

}  // namespace ModuleConfig
