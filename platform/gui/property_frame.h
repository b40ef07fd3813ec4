#pragma once
// The property frame: a dialog showing the pages named by class ID as tabs,
// each connected to one object, with OK, Cancel and Apply. Apply is enabled
// while a page has changes.

#include <QDialog>
#include <functional>
#include <memory>
#include <vector>

#include "platform/gui/property_page.h"

class QPushButton;
class QTabWidget;

using PropertyPageFactory = std::function<std::unique_ptr<CBasePropertyPage>()>;

// Makes the pages of a class ID known to the frame (a module does this for
// each page it offers).
void RegisterPropertyPage(const CLSID& clsid, PropertyPageFactory factory);
std::unique_ptr<CBasePropertyPage> CreatePropertyPage(const CLSID& clsid);

class PropertyFrame : public QDialog, private IPropertyPageSite {
 public:
  // Pages of unknown class IDs, and pages that refuse the object, are left out.
  PropertyFrame(QWidget* parent, const QString& title, IUnknown* object, const std::vector<CLSID>& pages);
  ~PropertyFrame() override;

  QTabWidget* Tabs() const { return tabs_; }
  QPushButton* ApplyButton() const { return apply_; }
  CBasePropertyPage* Page(int index) const;
  // Applies every page; the first failure is returned and its page stays dirty.
  HRESULT ApplyAll();

 private:
  void OnStatusChange(DWORD flags) override;
  void UpdateApply();

  std::vector<std::unique_ptr<CBasePropertyPage>> pages_;
  QTabWidget* tabs_;
  QPushButton* apply_;
};

// Shows the frame modally; S_OK when it was shown, E_POINTER without an
// object, E_FAIL when no page could be shown.
HRESULT ShowPropertyFrame(QWidget* parent, const QString& title, IUnknown* object, const std::vector<CLSID>& pages);
