/*
 * Binds the general help-file functions, which take a page name as second argument, to one fixed
 * page, so callers pass just the program's directory.
 */
#include "analyser/shell/help.h"

#include "platform/gui/help_file.h"

namespace {
const QString kTanvoreHelp = QStringLiteral("Tanvore.html");
}

QString HelpFilePath(const QString& programDirectory) { return HelpFilePath(programDirectory, kTanvoreHelp); }

bool OpenHelp(const QString& programDirectory) { return OpenHelpFile(programDirectory, kTanvoreHelp); }

QString HelpNotShownText(const QString& programDirectory) { return HelpNotShownText(programDirectory, kTanvoreHelp); }
