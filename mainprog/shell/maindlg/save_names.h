#pragma once
// The names and file dialogs of the main dialog's three save commands.
// Every save dialog asks before overwriting and accepts a new file.

#include <cstdint>
#include <string>

struct SaveDialogRequest {
  std::string title;  // empty: the dialog's own
  std::string filter;
  std::string defaultSuffix;  // added by the dialog to a name typed without one
  std::string initialName;
  bool overwritePrompt = true;
  bool fileMustExist = false;
};

// `path` with "." + `extension` appended unless it already ends in it.
std::string WithExtension(const std::string& path, const std::string& extension);

SaveDialogRequest SaveIndexDialog(const std::string& mediaPath);
SaveDialogRequest SaveStatisticsDialog();
// The initial name: media path + "_%06d" of the stream-order number + ".bmp".
SaveDialogRequest SavePictureDialog(const std::string& mediaPath, int32_t streamIndex);
