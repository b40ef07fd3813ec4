#pragma once
// The index step of an opening stream as the user sees it: the engine's
// request shows the index-creating dialog, modal over the main window, and
// its end is the answer.

#include <QPointer>

#include "mainprog/backend/qt/index_creation_call.h"
#include "mainprog/shell/indexing/index_creating_dlg.h"

class Prompter;
class QWidget;

class IndexCreatingView final : public IndexCreationView {
 public:
  // Neither is owned; the prompter outlives the view. Without a factory
  // the job is the index builder client.
  IndexCreatingView(Prompter* prompter, QWidget* parent, CDlgIndexCreating::JobFactory makeJob = {})
      : prompter_(prompter), parent_(parent), makeJob_(std::move(makeJob)) {}
  ~IndexCreatingView() override;

  void Show(int32_t kind, const std::string& mediaFile, const std::string& indexFile,
            std::function<void(int)> done) override;
  // The dialog while one is shown.
  CDlgIndexCreating* Dialog() const { return dialog_; }

 private:
  Prompter* prompter_;
  QWidget* parent_;
  CDlgIndexCreating::JobFactory makeJob_;
  QPointer<CDlgIndexCreating> dialog_;
};
