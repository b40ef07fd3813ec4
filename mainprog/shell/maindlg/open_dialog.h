#pragma once
// The main dialog's Open dialog: its caption, the extension a typed name
// without one gets, and the filters (Qt's form), the first of which lists
// every extension the program opens.

#include <string>

struct OpenDialogRequest {
  std::string title;
  std::string filter;
  std::string defaultSuffix;
};

OpenDialogRequest OpenMediaDialog();
