#pragma once
// The help page "Tanvore.html" beside the program, opened by the desktop's
// viewer for it.

#include <QString>

QString HelpFilePath(const QString& programDirectory);
// Opens the help page; false when it is missing or nothing could open it.
bool OpenHelp(const QString& programDirectory);
// What to tell the user when the page did not show.
QString HelpNotShownText(const QString& programDirectory);
