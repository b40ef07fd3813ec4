#pragma once
// Classes a program provides itself, without a file behind them: the
// media-graph engine's graph, file source and clock. CoGetClassObject looks
// here before the class registry. The table lives in the static platform
// library, so each program or component has its own; a program fills it
// once at start.

#include "platform/com/class_factory.h"

// Adds (or replaces) the creation function of `clsid`.
void CoRegisterBuiltinClass(REFCLSID clsid, ComCreateFunction create);
// Removes `clsid` from the table; false when it was not there.
bool CoRevokeBuiltinClass(REFCLSID clsid);
// The creation function of a built-in class, or null.
ComCreateFunction CoFindBuiltinClass(REFCLSID clsid);
