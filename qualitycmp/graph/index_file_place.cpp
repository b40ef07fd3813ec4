#include "qualitycmp/graph/index_file_place.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace {

// XDG base folders must be absolute; anything else is ignored.
std::string CacheHome() {
  if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && xdg[0] == '/') return xdg;
  const char* home = std::getenv("HOME");
  if (!home || home[0] != '/') {
    const passwd* user = getpwuid(getuid());
    home = user ? user->pw_dir : nullptr;
  }
  if (!home || home[0] != '/') return {};
  return std::string(home) + "/.cache";
}

// A folder that exists, or is made, and is one (not a file or a link to one
// that is no folder).
bool MakeFolder(const std::string& path) {
  if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

std::string SablemereIndexFolder() {
  const std::string cache = CacheHome();
  if (cache.empty()) return {};
  std::string folder;
  for (const std::string& part : {cache, cache + "/veloran", cache + "/veloran/sablemere"}) {
    folder = part;
    if (!MakeFolder(folder)) return {};
  }
  return folder;
}

std::string IndexFilePath(int sourceNumber) {
  const std::string folder = SablemereIndexFolder();
  if (folder.empty()) return {};
  return folder + "/index" + std::to_string(sourceNumber) + ".vlmix";
}
