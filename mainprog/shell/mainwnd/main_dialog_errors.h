#pragma once
// The main dialog's report of a failed call: the system's text for the
// result ("Unknown" when it has none), with the context and the code when
// a context is given.

#include <string>

#include "platform/com/hresult.h"

class Prompter;
class QWidget;

// The text of the box: the system text alone without a context, else
// "context (0x%08x)\nsystem text".
std::string ErrorMessageText(HRESULT hr, const std::string& context);

// Shows the box when `showBox` ("Error" for a failure, "Message" for a
// success code) and returns the system text.
std::string ShowErrorMessage(Prompter& prompter, QWidget* parent, HRESULT hr, const std::string& context,
                             bool showBox);
