/*
 * Implements the registry calls on top of registry::Hive, keeping no hive in memory between calls.
 * A call that needs the hive goes through WithHive, which takes the lock, loads the file, runs a
 * lambda on it and, if the lambda reports a change, writes the file back before unlocking. Handles
 * carry just a hive index and a path, so a key is looked up anew each time and may have gone
 * meanwhile. The process mutex is not recursive, so a lambda must not call another registry
 * function that locks.
 */
#include "platform/registry/registry.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

#include "platform/registry/hive.h"

// Refers to a key by name, not by pointer: after the key is deleted the handle can still be
// closed, and it works again if the key is recreated.
struct RegKeyHandle {
  int hive;          // index into kHiveNames
  std::string path;  // normalised, empty for the hive root
  bool predefined;
};

namespace {

// The names also form the .reg and .lock file names, and their order must match the indexes in the
// three handles below.
constexpr const char* kHiveNames[] = {"HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE"};

RegKeyHandle gClassesRoot{0, "", true};
RegKeyHandle gCurrentUser{1, "", true};
RegKeyHandle gLocalMachine{2, "", true};

// Threads of one process take this before the cross-process file lock.
std::mutex gProcessLock;

bool MakeDirectories(const std::string& dir) {
  std::string partial;
  for (size_t i = 0; i <= dir.size(); ++i) {
    if (i == dir.size() || (dir[i] == '/' && i > 0)) {
      partial = dir.substr(0, i);
      if (mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
  }
  return true;
}

std::string HivePath(int hive) { return RegistryDirectory() + "/" + kHiveNames[hive] + ".reg"; }

// Holds the hive's lock file, shared for reading or exclusive for writing.
class HiveLock {
 public:
  // Failure leaves fd_ at -1 for Held to report. The lock has its own file because StoreHive
  // renames a new file over the hive, and a lock on the old one would not guard the new. Even a
  // read creates the folder and lock file.
  HiveLock(int hive, bool exclusive) : guard_(gProcessLock) {
    std::string dir = RegistryDirectory();
    if (!MakeDirectories(dir)) return;
    std::string lockPath = dir + "/" + kHiveNames[hive] + ".lock";
    fd_ = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ < 0) return;
    while (flock(fd_, exclusive ? LOCK_EX : LOCK_SH) != 0) {
      if (errno != EINTR) {
        close(fd_);
        fd_ = -1;
        return;
      }
    }
  }
  ~HiveLock() {
    // The file lock goes first; guard_ is destroyed after this body, so the mutex is released
    // last.
    if (fd_ >= 0) close(fd_);  // closing releases the lock
  }
  bool Held() const { return fd_ >= 0; }

 private:
  std::lock_guard<std::mutex> guard_;
  int fd_ = -1;
};

// Reads the hive file; a missing file is an empty hive.
bool LoadHive(int hive, registry::Hive& out) {
  std::string path = HivePath(hive);
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    out = registry::Hive();
    // Only a missing file counts as empty. Treating another open error so would let the next write
    // replace a hive that could not be read.
    return errno == ENOENT;
  }
  std::string text;
  char buf[65536];
  while (true) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      close(fd);
      return false;
    }
    if (n == 0) break;
    text.append(buf, static_cast<size_t>(n));
  }
  close(fd);
  out = registry::Hive::Parse(text);
  return true;
}

// Writes the hive to a temporary file and renames it over the old one.
bool StoreHive(int hive, const registry::Hive& h) {
  // Call with the exclusive lock held, since all writers of a hive share one .tmp name. It sits
  // beside the hive so that rename stays in one file system and replaces the file in one step.
  std::string path = HivePath(hive);
  std::string tmp = path + ".tmp";
  int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  std::string text = h.Serialise();
  const char* p = text.data();
  size_t left = text.size();
  while (left) {
    ssize_t n = write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      close(fd);
      unlink(tmp.c_str());
      return false;
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  // The data must reach the disk before the rename, or a crash could leave the hive's name on an
  // incomplete file.
  if (fsync(fd) != 0 || close(fd) != 0) {
    unlink(tmp.c_str());
    return false;
  }
  if (rename(tmp.c_str(), path.c_str()) != 0) {
    unlink(tmp.c_str());
    return false;
  }
  return true;
}

// Software joined with /Veloran/ gives Software\Veloran. An empty result means the hive root,
// which callers handle apart.
std::string JoinPath(const RegKeyHandle* key, std::string_view sub) {
  std::string s = key->path;
  std::string norm = registry::Hive::NormalisePath(sub);
  if (!s.empty() && !norm.empty()) s += '\\';
  return s + norm;
}

// Runs op on the hive under its lock; saves when op returns true in *changed.
template <class Op>
LONG WithHive(HKEY key, bool write, Op op) {
  if (!key) return ERROR_INVALID_HANDLE;
  // The lock lives until return, so load, op and store form one step for other processes. With
  // write false it is shared, and op must leave changed false.
  HiveLock lock(key->hive, write);
  if (!lock.Held()) return ERROR_ACCESS_DENIED;
  registry::Hive hive;
  if (!LoadHive(key->hive, hive)) return ERROR_CANTREAD;
  bool changed = false;
  LONG rc = op(hive, changed);
  // An op that fails saves nothing, even if it altered the hive in memory.
  if (rc == ERROR_SUCCESS && changed && !StoreHive(key->hive, hive)) return ERROR_CANTWRITE;
  return rc;
}

// The key a handle names, or null when it was deleted meanwhile.
registry::Key* Resolve(registry::Hive& hive, HKEY key, bool create) {
  // A root handle gets one shared empty key, so value lookups on it find nothing. The mutex held
  // by WithHive guards this static object among threads.
  if (key->path.empty()) {
    static registry::Key root;  // values on a hive root are not supported
    root.values.clear();
    return &root;
  }
  if (create) return hive.Create(key->path, nullptr);
  return hive.Find(key->path);
}

}  // namespace

HKEY const HKEY_CLASSES_ROOT = &gClassesRoot;
HKEY const HKEY_CURRENT_USER = &gCurrentUser;
HKEY const HKEY_LOCAL_MACHINE = &gLocalMachine;

// Reads the environment on each call; a variable set to an empty string counts as unset. Without
// HOME the base is /tmp.
std::string RegistryDirectory() {
  if (const char* dir = std::getenv("VELORAN_REGISTRY_DIR"); dir && *dir) return dir;
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg) return std::string(xdg) + "/veloran";
  const char* home = std::getenv("HOME");
  return std::string(home && *home ? home : "/tmp") + "/.config/veloran";
}

LONG RegCreateKeyEx(HKEY key, std::string_view subKey, HKEY* result, DWORD* disposition) {
  if (!result) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  if (!key) return ERROR_INVALID_HANDLE;
  std::string path = JoinPath(key, subKey);
  if (path.empty()) return ERROR_INVALID_PARAMETER;
  bool created = false;
  LONG rc = WithHive(key, true, [&](registry::Hive& hive, bool& changed) {
    hive.Create(path, &created);
    // Opening a key that exists leaves changed false, so the file is not rewritten.
    changed = created;
    return ERROR_SUCCESS;
  });
  if (rc != ERROR_SUCCESS) return rc;
  *result = new (std::nothrow) RegKeyHandle{key->hive, path, false};
  if (!*result) return ERROR_NOT_ENOUGH_MEMORY;
  if (disposition) *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
  return ERROR_SUCCESS;
}

LONG RegOpenKeyEx(HKEY key, std::string_view subKey, HKEY* result) {
  if (!result) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  if (!key) return ERROR_INVALID_HANDLE;
  std::string path = JoinPath(key, subKey);
  if (!path.empty()) {
    LONG rc = WithHive(key, false, [&](registry::Hive& hive, bool&) {
      return hive.Find(path) ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
    });
    if (rc != ERROR_SUCCESS) return rc;
  }
  *result = new (std::nothrow) RegKeyHandle{key->hive, path, false};
  return *result ? ERROR_SUCCESS : ERROR_NOT_ENOUGH_MEMORY;
}

LONG RegCloseKey(HKEY key) {
  if (!key) return ERROR_INVALID_HANDLE;
  // The three root handles are static objects and must not be deleted; closing them does nothing.
  if (!key->predefined) delete key;
  return ERROR_SUCCESS;
}

LONG RegSetValueEx(HKEY key, std::string_view name, DWORD type, const BYTE* data, DWORD size) {
  if (!key) return ERROR_INVALID_HANDLE;
  if (key->path.empty()) return ERROR_ACCESS_DENIED;
  if (size && !data) return ERROR_INVALID_PARAMETER;
  return WithHive(key, true, [&](registry::Hive& hive, bool& changed) {
    // Passes create as false, so setting a value through a stale handle gives ERROR_KEY_DELETED
    // and does not revive the key.
    registry::Key* k = Resolve(hive, key, false);
    if (!k) return LONG(ERROR_KEY_DELETED);
    registry::Value v{std::string(name), type, std::vector<uint8_t>(data, data + size)};
    registry::Hive::ForgetUnread(*k, name);
    if (registry::Value* existing = registry::Hive::FindValue(*k, name)) {
      existing->type = type;
      existing->data = std::move(v.data);
    } else {
      k->values.push_back(std::move(v));
    }
    changed = true;
    return LONG(ERROR_SUCCESS);
  });
}

namespace {

// Shared by query and enumeration. For a 4-byte value and a *size of 2 it sets *size to 4, copies
// nothing and returns ERROR_MORE_DATA; type is filled even then. A buffer without size is refused,
// as its length would be unknown.
LONG CopyOut(const registry::Value& v, DWORD* type, BYTE* data, DWORD* size) {
  if (type) *type = v.type;
  DWORD needed = static_cast<DWORD>(v.data.size());
  if (!size) return data ? ERROR_INVALID_PARAMETER : ERROR_SUCCESS;
  if (!data) {
    *size = needed;
    return ERROR_SUCCESS;
  }
  if (*size < needed) {
    *size = needed;
    return ERROR_MORE_DATA;
  }
  if (needed) std::memcpy(data, v.data.data(), needed);
  *size = needed;
  return ERROR_SUCCESS;
}

}  // namespace

LONG RegQueryValueEx(HKEY key, std::string_view name, DWORD* type, BYTE* data, DWORD* size) {
  return WithHive(key, false, [&](registry::Hive& hive, bool&) {
    registry::Key* k = Resolve(hive, key, false);
    if (!k) return LONG(ERROR_KEY_DELETED);
    registry::Value* v = registry::Hive::FindValue(*k, name);
    if (!v) return LONG(ERROR_FILE_NOT_FOUND);
    return CopyOut(*v, type, data, size);
  });
}

LONG RegEnumValue(HKEY key, DWORD index, std::string* name, DWORD* type, BYTE* data, DWORD* size) {
  return WithHive(key, false, [&](registry::Hive& hive, bool&) {
    registry::Key* k = Resolve(hive, key, false);
    if (!k) return LONG(ERROR_KEY_DELETED);
    // Indexes count the present list: once value 0 is deleted, the former value 1 answers to 0.
    // Unread lines are not counted.
    if (index >= k->values.size()) return LONG(ERROR_NO_MORE_ITEMS);
    const registry::Value& v = k->values[index];
    if (name) *name = v.name;
    return CopyOut(v, type, data, size);
  });
}

LONG RegEnumKeyEx(HKEY key, DWORD index, std::string* name) {
  return WithHive(key, false, [&](registry::Hive& hive, bool&) {
    if (!key->path.empty() && !hive.Find(key->path)) return LONG(ERROR_KEY_DELETED);
    std::vector<std::string> subs = hive.Subkeys(key->path);
    if (index >= subs.size()) return LONG(ERROR_NO_MORE_ITEMS);
    if (name) *name = subs[index];
    return LONG(ERROR_SUCCESS);
  });
}

LONG RegDeleteValue(HKEY key, std::string_view name) {
  return WithHive(key, true, [&](registry::Hive& hive, bool& changed) {
    registry::Key* k = Resolve(hive, key, false);
    if (!k) return LONG(ERROR_KEY_DELETED);
    // A line of that name the reader did not understand goes too: it would
    // otherwise reappear to a program that does understand it.
    changed = registry::Hive::ForgetUnread(*k, name);
    std::string folded = registry::FoldCase(name);
    for (auto it = k->values.begin(); it != k->values.end(); ++it) {
      if (registry::FoldCase(it->name) == folded) {
        k->values.erase(it);
        changed = true;
        break;
      }
    }
    return LONG(changed ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND);
  });
}

LONG RegDeleteKey(HKEY key, std::string_view subKey) {
  if (!key) return ERROR_INVALID_HANDLE;
  std::string path = JoinPath(key, subKey);
  // An empty path is the hive root, which cannot be deleted. An empty subKey on another handle
  // deletes that handle's own key.
  if (path.empty()) return ERROR_ACCESS_DENIED;
  return WithHive(key, true, [&](registry::Hive& hive, bool& changed) {
    if (!hive.Find(path)) return LONG(ERROR_FILE_NOT_FOUND);
    if (hive.HasSubkeys(path)) return LONG(ERROR_ACCESS_DENIED);
    hive.EraseTree(path);
    changed = true;
    return LONG(ERROR_SUCCESS);
  });
}

// Unlike in RegDeleteKey, subkeys do not stop it; all of them go in one locked write, so no
// half-deleted tree is stored.
LONG RegDeleteTree(HKEY key, std::string_view subKey) {
  if (!key) return ERROR_INVALID_HANDLE;
  std::string path = JoinPath(key, subKey);
  if (path.empty()) return ERROR_ACCESS_DENIED;
  return WithHive(key, true, [&](registry::Hive& hive, bool& changed) {
    if (!hive.Find(path)) return LONG(ERROR_FILE_NOT_FOUND);
    hive.EraseTree(path);
    changed = true;
    return LONG(ERROR_SUCCESS);
  });
}

namespace {

// Gives nullopt alike for a missing key or value, another type and a read error, so callers cannot
// tell them apart.
std::optional<std::vector<uint8_t>> ReadRaw(HKEY root, std::string_view subKey, std::string_view name,
                                            DWORD wantType) {
  HKEY key = nullptr;
  if (RegOpenKeyEx(root, subKey, &key) != ERROR_SUCCESS) return std::nullopt;
  std::optional<std::vector<uint8_t>> out;
  DWORD type = 0, size = 0;
  // The value may change between the two calls; retry on growth.
  for (int attempt = 0; attempt < 4 && !out; ++attempt) {
    if (RegQueryValueEx(key, name, &type, nullptr, &size) != ERROR_SUCCESS || type != wantType) break;
    std::vector<uint8_t> data(size);
    LONG rc = RegQueryValueEx(key, name, &type, data.data(), &size);
    if (rc == ERROR_MORE_DATA) continue;
    if (rc != ERROR_SUCCESS || type != wantType) break;
    data.resize(size);
    out = std::move(data);
  }
  RegCloseKey(key);
  return out;
}

// Creates the key and its parents as needed. Creating and setting lock separately, so a deletion
// in between yields ERROR_KEY_DELETED.
LONG WriteRaw(HKEY root, std::string_view subKey, std::string_view name, DWORD type, const BYTE* data,
              DWORD size) {
  HKEY key = nullptr;
  LONG rc = RegCreateKeyEx(root, subKey, &key);
  if (rc != ERROR_SUCCESS) return rc;
  rc = RegSetValueEx(key, name, type, data, size);
  RegCloseKey(key);
  return rc;
}

}  // namespace

std::optional<std::string> RegReadString(HKEY root, std::string_view subKey, std::string_view name) {
  auto raw = ReadRaw(root, subKey, name, REG_SZ);
  if (!raw) return std::nullopt;
  std::string s(raw->begin(), raw->end());
  // Drops the stored terminator and whatever follows the first NUL; data without one is taken
  // whole.
  if (auto nul = s.find('\0'); nul != std::string::npos) s.resize(nul);
  return s;
}

std::optional<DWORD> RegReadDword(HKEY root, std::string_view subKey, std::string_view name) {
  auto raw = ReadRaw(root, subKey, name, REG_DWORD);
  if (!raw || raw->size() != 4) return std::nullopt;
  return DWORD((*raw)[0]) | (DWORD((*raw)[1]) << 8) | (DWORD((*raw)[2]) << 16) | (DWORD((*raw)[3]) << 24);
}

std::optional<std::vector<uint8_t>> RegReadBinary(HKEY root, std::string_view subKey, std::string_view name) {
  return ReadRaw(root, subKey, name, REG_BINARY);
}

LONG RegWriteString(HKEY root, std::string_view subKey, std::string_view name, std::string_view value) {
  // The copy guarantees a NUL after the text, which a string_view does not: 120 is stored as four
  // bytes, 31 32 30 00.
  std::string data(value);
  return WriteRaw(root, subKey, name, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                  static_cast<DWORD>(data.size() + 1));
}

LONG RegWriteDword(HKEY root, std::string_view subKey, std::string_view name, DWORD value) {
  // Lowest byte first whatever the host's order, as RegReadDword expects: 3 is stored as 03 00 00
  // 00.
  BYTE data[4] = {BYTE(value), BYTE(value >> 8), BYTE(value >> 16), BYTE(value >> 24)};
  return WriteRaw(root, subKey, name, REG_DWORD, data, 4);
}

LONG RegWriteBinary(HKEY root, std::string_view subKey, std::string_view name, const std::vector<uint8_t>& value) {
  return WriteRaw(root, subKey, name, REG_BINARY, value.data(), static_cast<DWORD>(value.size()));
}
