/*
 * Turns a result code into text for the user and, on request, into a message box. Both public
 * functions get the system's wording from SystemText, so the box and the returned string agree.
 */
#include "mainprog/shell/mainwnd/main_dialog_errors.h"

#include <fmt/format.h>

#include <QString>

#include "platform/com/system_message.h"
#include "platform/gui/prompter.h"

namespace {

std::string SystemText(HRESULT hr) {
  const std::string text = SystemMessageText(hr);
  return text.empty() ? "Unknown" : text;
}

}  // namespace

std::string ErrorMessageText(HRESULT hr, const std::string& context) {
  const std::string system = SystemText(hr);
  if (context.empty()) return system;
  // The cast keeps the sign out of the hex digits: E_FAIL is negative as an HRESULT but prints as
  // 0x80004005.
  return fmt::format("{} (0x{:08x})\n{}", context, static_cast<uint32_t>(hr), system);
}

std::string ShowErrorMessage(Prompter& prompter, QWidget* parent, HRESULT hr, const std::string& context,
                             bool showBox) {
  if (showBox)
    prompter.Message(parent, QString::fromStdString(ErrorMessageText(hr, context)),
                     FAILED(hr) ? QStringLiteral("Error") : QStringLiteral("Message"),
                     FAILED(hr) ? MessageIcon::kError : MessageIcon::kWarning);
  return SystemText(hr);
}
