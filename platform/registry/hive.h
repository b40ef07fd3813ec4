#pragma once
// One registry hive held in memory: keys by path, each with its named values,
// and the text form the hive is stored in.
//
// Stored form (UTF-8, LF):
//   Veloran registry 1
//   ["Software\\Veloran\\Tanvore"]
//   "Top"=sz:"120"
//   "Flags"=dword:00000003
//   "Data"=hex(3):01,02,ff
// Names are quoted with \\, \" and \xNN escapes; "" is the default value.
// Either line end (LF or CR LF) is read; LF is written.
// A line the reader does not understand (damaged, or a value type of a later
// version) is never fatal and never lost: it is kept verbatim with the key it
// stood under and written back unchanged, so rewriting the hive to change one
// value cannot erase what another program or version stored.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace registry {

struct Value {
  std::string name;
  uint32_t type = 0;
  std::vector<uint8_t> data;
};

struct Key {
  std::string path;             // as first created, components joined by '\'
  std::vector<Value> values;    // in creation order
  std::vector<std::string> unread;  // lines of this key not understood, verbatim
};

// Key and value names compare without regard to ASCII case.
std::string FoldCase(std::string_view s);

class Hive {
 public:
  // Key paths are normalised: separators collapsed, no leading/trailing '\'.
  static std::string NormalisePath(std::string_view path);

  Key* Find(std::string_view path);
  // Creates the key and every missing parent; returns it and whether it was new.
  Key* Create(std::string_view path, bool* created);
  // Removes the key and all keys below it.
  void EraseTree(std::string_view path);
  bool HasSubkeys(std::string_view path) const;
  // Direct subkeys' last path components, in sorted order.
  std::vector<std::string> Subkeys(std::string_view path) const;

  static Value* FindValue(Key& key, std::string_view name);
  // Drops the unread lines that name this value, so a value set or deleted
  // now is not shadowed by an older line of the same name; returns whether
  // any was dropped.
  static bool ForgetUnread(Key& key, std::string_view name);

  std::string Serialise() const;
  static Hive Parse(std::string_view text);

 private:
  std::map<std::string, Key> keys_;  // by folded path
  // Lines outside any key understood: before the first key line, or under a
  // key line that could not be read. Written first, verbatim.
  std::vector<std::string> unreadHead_;
};

}  // namespace registry
