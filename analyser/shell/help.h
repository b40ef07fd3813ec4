#pragma once
// The help file "Tanvore.chm" beside the program, opened by the desktop's
// viewer for it.

#include <QString>

QString HelpFilePath(const QString& programDirectory);
// Opens the help file; false when it is missing or nothing could open it.
bool OpenHelp(const QString& programDirectory);
