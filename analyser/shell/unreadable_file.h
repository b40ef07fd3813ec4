#pragma once
// Why a file the user named cannot be read, for the message that says so:
// the system's own words where it has them ("No such file or directory",
// "Permission denied", "Is a directory"), else what the path names instead
// of a file (a FIFO, a device, a socket), which is never read.

#include <QString>

// Why `path` cannot be opened for reading; empty when it can be now.
QString UnreadableFileReason(const QString& path);

// The text of the error box for a file that cannot be opened: the file and
// the reason, in the style of the program's other error boxes.
QString CantOpenFileMessage(const QString& path);
