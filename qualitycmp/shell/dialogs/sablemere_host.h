#pragma once
// What the settings, task-list and add-task dialogs need of the main
// dialog: its session (every command is posted to it), the plug-in folder,
// the visualisation combo, the graph views and the remembered folders.

#include <string>

class SablemereSession;

class SablemereHost {
 public:
  virtual ~SablemereHost() = default;
  virtual SablemereSession* Session() = 0;
  // The folder of "Metrics.ini" and the plug-ins.
  virtual std::string PluginFolder() const = 0;
  // The visualisation combo's selection, 0 to 3.
  virtual int VisualisationMode() const = 0;
  // Selects `mode` in the visualisation combo and runs its handler.
  virtual void SetVisualisationMode(int mode) = 0;
  // The graph view of source 1 or 2, as the dialog's own graph buttons.
  virtual void ShowGraphView(int number) = 0;
  // The folder the file dialog of source 1 or 2 starts in next time.
  virtual void SetPathFolder(int number, const std::string& path) = 0;
};
