/*
 * Fills in the requests for the save dialogs and completes file names, without opening a dialog or
 * touching the disk.
 */
#include "mainprog/shell/maindlg/save_names.h"

#include <fmt/format.h>

std::string WithExtension(const std::string& path, const std::string& extension) {
  const std::string suffix = "." + extension;
  // The size test keeps the subtraction from wrapping on short names. Case counts: "a.CSV" with
  // "csv" becomes "a.CSV.csv".
  if (path.size() >= suffix.size() && path.compare(path.size() - suffix.size(), suffix.size(), suffix) == 0)
    return path;
  return path + suffix;
}

SaveDialogRequest SaveIndexDialog(const std::string& mediaPath) {
  SaveDialogRequest dialog;
  dialog.filter = "Veloran index files (*.vlmix)";
  dialog.defaultSuffix = "vlmix";
  dialog.initialName = mediaPath + ".vlmix";
  return dialog;
}

SaveDialogRequest SaveStatisticsDialog() {
  SaveDialogRequest dialog;
  dialog.filter = ".csv (*.csv)";
  return dialog;
}

SaveDialogRequest SavePictureDialog(const std::string& mediaPath, int32_t streamIndex) {
  SaveDialogRequest dialog;
  dialog.title = "Save picture";
  dialog.filter = ".bmp (*.bmp)";
  // The media file's extension stays: "a.mpg" at 42 gives "a.mpg_000042.bmp".
  dialog.initialName = mediaPath + fmt::format("_{:06d}", streamIndex) + ".bmp";
  return dialog;
}
