#pragma once
// The extension a source is opened by: the text after the last "." of its
// file name (a dot in a folder name does not count); empty without one.

#include <string>

inline std::string SourceExtension(const std::string& path) {
  const auto dot = path.rfind('.');
  const auto slash = path.rfind('/');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  return path.substr(dot + 1);
}
