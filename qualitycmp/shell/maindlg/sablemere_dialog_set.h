#pragma once
// The settings, task-list and raw-parameters dialogs of the main dialog:
// the dialogs of qualitycmp/shell/dialogs, reaching the main dialog that
// opens them through SablemereHost.

#include <string>

#include "qualitycmp/shell/dialogs/sablemere_host.h"
#include "qualitycmp/shell/maindlg/sablemere_dlg.h"

class QComboBox;
struct RawParameters;

class MainDialogHost final : public SablemereHost {
 public:
  MainDialogHost(CSablemereDlg* dialog, std::string pluginFolder);

  SablemereSession* Session() override { return &dialog_->Session(); }
  std::string PluginFolder() const override { return pluginFolder_; }
  int VisualisationMode() const override;
  void SetVisualisationMode(int mode) override;
  void ShowGraphView(int number) override;
  void SetPathFolder(int number, const std::string& path) override;

 private:
  QComboBox* VisualisationCombo() const;

  CSablemereDlg* const dialog_;
  const std::string pluginFolder_;
};

// Fills the settings and task-list entries of `dialogs`: each runs its
// dialog modally over the main dialog that asks for it.
void AddSablemereDialogs(SablemereDialogs* dialogs, const std::string& pluginFolder, Prompter* prompter);

// The raw parameters dialog, as QtSessionPrompter asks for it.
bool AskRawParameters(QWidget* parent, RawParameters* parameters);
