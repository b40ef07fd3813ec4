#pragma once
// "Settings": the results-file separator, the raw media type, the metrics,
// whether this dialog shows at start and whether MPEG files are indexed.
// OK stores them (the main dialog then reads its settings again); Cancel
// stores nothing.

#include <QDialog>

class QCheckBox;
class QComboBox;
class QTreeWidget;
class SablemereHost;

class CSettingsDlg : public QDialog {
 public:
  // The media type can only change while no first source is open.
  CSettingsDlg(SablemereHost* host, bool mediaTypeEditable, QWidget* parent = nullptr);

  void accept() override;

 private:
  void LoadSettings();

  SablemereHost* const host_;
  QComboBox* separator_;
  QComboBox* mediaType_;
  QTreeWidget* metrics_;
  QCheckBox* showSetWindow_;
  QCheckBox* indexingMpeg_;
};
