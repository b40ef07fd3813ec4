#include "mainprog/shell/maindlg/save_names.h"

#include <fmt/format.h>

std::string WithExtension(const std::string& path, const std::string& extension) {
  const std::string suffix = "." + extension;
  if (path.size() >= suffix.size() && path.compare(path.size() - suffix.size(), suffix.size(), suffix) == 0)
    return path;
  return path + suffix;
}

SaveDialogSpec SaveIndexDialog(const std::string& mediaPath) {
  SaveDialogSpec spec;
  spec.filter = "Veloran index files (*.vlmix)";
  spec.defaultSuffix = "vlmix";
  spec.initialName = mediaPath + ".vlmix";
  return spec;
}

SaveDialogSpec SaveStatisticsDialog() {
  SaveDialogSpec spec;
  spec.filter = ".csv (*.csv)";
  return spec;
}

SaveDialogSpec SavePictureDialog(const std::string& mediaPath, int32_t streamIndex) {
  SaveDialogSpec spec;
  spec.title = "Save picture";
  spec.filter = ".bmp (*.bmp)";
  spec.initialName = mediaPath + fmt::format("_{:06d}", streamIndex) + ".bmp";
  return spec;
}
