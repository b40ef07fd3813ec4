#pragma once
// The help file "Qorv.html" beside the program, opened by the desktop's
// viewer for it.

#include <QString>

QString QorvHelpPath(const QString& programDirectory);
// False when the file is missing or nothing could open it.
bool OpenQorvHelp(const QString& programDirectory);
