/*
 * Passes a back-end message on to the prompter, with its UTF-8 strings converted to QString.
 */
#include "mainprog/shell/indexing/prompter_notifier.h"

#include <QString>

#include "platform/gui/prompter.h"

void PrompterNotifier::Message(const std::string& text, const std::string& caption, MessageIcon icon) {
  prompter_->Message(owner_, QString::fromStdString(text), QString::fromStdString(caption), icon);
}
