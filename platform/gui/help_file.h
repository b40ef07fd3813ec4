#pragma once
// A program's help file beside the program, opened by the desktop's viewer
// for it.

#include <QString>

QString HelpFilePath(const QString& programDirectory, const QString& fileName);
// False when the file is missing or nothing could open it.
bool OpenHelpFile(const QString& programDirectory, const QString& fileName);
// What to tell the user when the help page did not show: where it belongs
// when it is missing, where it is when nothing opened it.
QString HelpNotShownText(const QString& programDirectory, const QString& fileName);
