#include "mainprog/shell/indexing/index_creating_view.h"

IndexCreatingView::~IndexCreatingView() { delete dialog_.data(); }

void IndexCreatingView::Show(int32_t kind, const std::string& mediaFile, const std::string& indexFile,
                             std::function<void(int)> done) {
  auto* dialog = new CDlgIndexCreating(mediaFile, indexFile, kind, 0, prompter_, makeJob_, parent_);
  dialog_ = dialog;
  QObject::connect(dialog, &CDlgIndexCreating::ended, dialog, [dialog, done = std::move(done)](int result) {
    done(result);
    dialog->deleteLater();
  });
  if (!dialog->Begin()) return;
  // Modal without a nested event loop: the engine waits, the window stays live.
  dialog->setModal(true);
  dialog->show();
}
