#pragma once
// The bare test window over the engine: opens one stream, plays and
// pauses it, steps and goes to a frame, and shows the current frame's
// statistics text under the buttons; the picture is in the video window
// beside it. Everything goes through the bridge, so this window never
// waits for the graph.

#include <QLabel>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QWidget>
#include <memory>
#include <string>

#include "mainprog/backend/graph/graph_manager_ports.h"
#include "mainprog/backend/settings_store.h"

class EngineBridge;
class QtVideoWindowFactory;
class Prompter;

class EngineTestWindow : public QWidget {
  Q_OBJECT

 public:
  EngineTestWindow(SettingsStore* settings, Prompter* prompter, QWidget* parent = nullptr);
  ~EngineTestWindow() override;

  // Opens a media file (its index made in a folder of this window's own)
  // or an index file (its media file opened with it).
  void OpenFile(const std::string& path);

  // Switches on the overlay of that name (one of kOverlays); false for
  // a name that is none.
  bool ShowOverlay(const QString& name);

  struct Overlay {
    const char* name;
    const char* caption;
    int32_t AppSettings::*setting;
  };
  static constexpr Overlay kOverlays[] = {
      {"quantiser", "Quantiser", &AppSettings::m_bMbQuantVisible},
      {"sizes", "Macroblock sizes", &AppSettings::m_bMbSizeVisible},
      {"slices", "Slice boundaries", &AppSettings::m_bMbSliceBndVisible},
      {"types", "Macroblock types", &AppSettings::m_bMbTypesVisible},
      {"partitions", "Partitions", &AppSettings::m_bMbPartitionVisible},
      {"vectors", "Motion vectors", &AppSettings::m_bMbMVectorsVisible},
      {"refs", "First reference indices", &AppSettings::m_bFirstRefIDVisible},
  };

  EngineBridge& Bridge() { return *bridge_; }
  const EngineBridge& Bridge() const { return *bridge_; }
  QtVideoWindowFactory& Windows() { return *windows_; }

 private:
  void OnOpened(qint32 result, qint32 kind);
  void OnEngineMessage(int message);
  void OnWindowMessage(int message);
  void ShowCurrentFrame();
  void SetOverlay(int32_t AppSettings::*setting, bool on);

  SettingsStore* settings_;
  QTemporaryDir indexDir_;
  std::unique_ptr<CodecViewFactory> views_;
  std::unique_ptr<QtVideoWindowFactory> windows_;
  std::unique_ptr<EngineBridge> bridge_;  // goes before the factories
  QLabel* position_;
  QLabel* status_;
  QLabel* messages_;  // the engine's last message
  QSpinBox* target_;
  QPlainTextEdit* statistics_;
};
