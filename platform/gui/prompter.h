#pragma once
// The modal questions of the programs (file choice, message boxes) behind
// one small interface, so that a test can answer them without a window
// blocking.

#include <QString>
#include <optional>

#include "platform/gui/colorref.h"
#include "platform/gui/message_icon.h"

class QWidget;

class Prompter {
 public:
  virtual ~Prompter() = default;
  // A file to open, or an empty string when the user cancels. `filter` is in
  // the form "Stream (*.*)".
  virtual QString AskOpenFile(QWidget* parent, const QString& filter) = 0;
  // The same, starting in `start` (a folder, or a file whose folder is
  // meant); a prompter that has no starting place just asks.
  virtual QString AskOpenFileFrom(QWidget* parent, const QString& filter, const QString& start) {
    (void)start;
    return AskOpenFile(parent, filter);
  }
  // The same under the caption `title`, a name typed without an extension
  // getting `defaultSuffix` unless a file has the name as typed; a prompter
  // without captions just asks.
  virtual QString AskOpenFileTitled(QWidget* parent, const QString& filter, const QString& title,
                                    const QString& defaultSuffix) {
    (void)title;
    (void)defaultSuffix;
    return AskOpenFile(parent, filter);
  }
  // A file to write, or an empty string when the user cancels; a name
  // typed without an extension gets `defaultSuffix`. The dialog proposes
  // `initialName` (a bare name or a whole path) under the caption `title`
  // (empty: the dialog's own), and asks before replacing a file.
  virtual QString AskSaveFile(QWidget* parent, const QString& filter, const QString& defaultSuffix,
                              const QString& initialName = QString(), const QString& title = QString()) = 0;
  // A message box with an OK button and `icon`.
  virtual void Message(QWidget* parent, const QString& text, const QString& caption, MessageIcon icon) = 0;
  // A question with Yes and No buttons; true for Yes. A prompter that does
  // not ask answers No, the answer that changes nothing.
  virtual bool AskYesNo(QWidget* parent, const QString& text, const QString& caption);
  // A colour chosen in the colour picker, starting at `initial`; none when
  // the user cancels. A prompter that does not ask answers none.
  virtual std::optional<COLORREF> AskColor(QWidget* parent, COLORREF initial);
};

// The real dialogs.
class QtPrompter final : public Prompter {
 public:
  QString AskOpenFile(QWidget* parent, const QString& filter) override;
  QString AskOpenFileFrom(QWidget* parent, const QString& filter, const QString& start) override;
  QString AskOpenFileTitled(QWidget* parent, const QString& filter, const QString& title,
                            const QString& defaultSuffix) override;
  QString AskSaveFile(QWidget* parent, const QString& filter, const QString& defaultSuffix,
                      const QString& initialName = QString(), const QString& title = QString()) override;
  void Message(QWidget* parent, const QString& text, const QString& caption, MessageIcon icon) override;
  bool AskYesNo(QWidget* parent, const QString& text, const QString& caption) override;
  std::optional<COLORREF> AskColor(QWidget* parent, COLORREF initial) override;
};
