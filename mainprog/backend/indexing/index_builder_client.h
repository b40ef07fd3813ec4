#pragma once
// CIndexBuilderClient: the index job done by the index builder component,
// loaded from the program's dll folder without registration. Deleting the
// client releases the builder, which stops a build still running.

#include "indexbuilder/mpg_file_indexator_if.h"
#include "mainprog/backend/indexing/index_task.h"
#include "mainprog/backend/navigator_ports.h"
#include "platform/com/com_ptr.h"

class CIndexBuilderClient final : public CIndexTask {
 public:
  // Start's two failure messages go to notifier (when given).
  explicit CIndexBuilderClient(Notifier* notifier = nullptr, intptr_t owner = 0);
  ~CIndexBuilderClient() override;

  HRESULT Open(const std::string& mediaFile) override;
  HRESULT SetIndexFile(const std::string& indexFile) override;
  HRESULT Start() override;
  int32_t Cancel() override { return 0; }
  // 1 only at 100 percent with a builder status that is no failure. A
  // failed status, or a worker that ended short of 100 percent, returns a
  // failure so that the dialog stops polling.
  HRESULT GetProgress(IndexProgress* progress) override;

  // The builder, for tests that swap in a scripted one.
  void SetBuilderForTesting(IMpgFileIndexator* builder) { builder_ = builder; }

 private:
  Notifier* notifier_;
  ComPtr<IMpgFileIndexator> builder_;
};

inline constexpr const char* kIndexBuilderComponent = "\\dll\\Tarsenel.dll";
inline constexpr const char* kStreamTypeUndefined = "stream type undefined";
