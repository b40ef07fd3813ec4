/*
 * Keeps one table of page factories by class ID and builds a dialog from it, with a tab for each
 * page that accepts the object. A page is created, given the frame as its site, connected, then
 * activated inside its tab; the destructor undoes this in reverse. Pages report changes through
 * OnStatusChange, which asks them all again whether they are dirty and sets the Apply button to
 * match.
 */
#include "platform/gui/property_frame.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <map>
#include <mutex>

namespace {

struct PageRegistry {
  std::mutex lock;
  std::map<CLSID, PropertyPageFactory> factories;
};

PageRegistry& Registry() {
  static PageRegistry registry;
  return registry;
}

}  // namespace

void RegisterPropertyPage(const CLSID& clsid, PropertyPageFactory factory) {
  std::lock_guard guard(Registry().lock);
  Registry().factories[clsid] = std::move(factory);
}

std::unique_ptr<CBasePropertyPage> CreatePropertyPage(const CLSID& clsid) {
  PropertyPageFactory factory;
  {
    // The factory is copied out and called after the lock is released: the mutex is not recursive,
    // so a factory that registers or creates another page would otherwise block on it.
    std::lock_guard guard(Registry().lock);
    auto it = Registry().factories.find(clsid);
    if (it == Registry().factories.end()) return nullptr;
    factory = it->second;
  }
  return factory();
}

PropertyFrame::PropertyFrame(QWidget* parent, const QString& title, IUnknown* object,
                             const std::vector<CLSID>& pages)
    : QDialog(parent), tabs_(new QTabWidget(this)) {
  setWindowTitle(title);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Apply, this);
  buttons->button(QDialogButtonBox::Ok)->setObjectName("id_1");
  buttons->button(QDialogButtonBox::Cancel)->setObjectName("id_2");
  // Set before any page is connected, because a page's hooks may call SetDirty, which ends in
  // UpdateApply.
  apply_ = buttons->button(QDialogButtonBox::Apply);
  apply_->setObjectName("id_12321");
  apply_->setEnabled(false);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(tabs_);
  layout->addWidget(buttons);

  for (const CLSID& clsid : pages) {
    std::unique_ptr<CBasePropertyPage> page = CreatePropertyPage(clsid);
    if (!page || !object) continue;
    page->SetPageSite(this);
    if (FAILED(page->SetObjects(1, &object))) continue;
    PROPPAGEINFO info;
    page->GetPageInfo(&info);
    auto* tab = new QWidget;
    tab->setMinimumSize(info.size);
    tabs_->addTab(tab, info.title);
    if (FAILED(page->Activate(tab))) {
      page->SetObjects(0, nullptr);
      // Deleting the tab also takes it out of tabs_, which keeps tab numbers equal to indexes in
      // pages_.
      delete tab;
      continue;
    }
    auto* tabLayout = new QVBoxLayout(tab);
    tabLayout->setContentsMargins(0, 0, 0, 0);
    tabLayout->addWidget(page->Widget());
    pages_.push_back(std::move(page));
  }

  connect(apply_, &QPushButton::clicked, this, [this] { ApplyAll(); });
  connect(buttons, &QDialogButtonBox::accepted, this, [this] {
    if (SUCCEEDED(ApplyAll())) accept();
  });
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

PropertyFrame::~PropertyFrame() {
  for (auto& page : pages_) {
    // The page's own destructor calls no hooks, so without these calls OnDeactivate and
    // OnDisconnect would not run.
    page->Deactivate();
    page->SetObjects(0, nullptr);
    page->SetPageSite(nullptr);
  }
}

CBasePropertyPage* PropertyFrame::Page(int index) const {
  return index >= 0 && size_t(index) < pages_.size() ? pages_[size_t(index)].get() : nullptr;
}

HRESULT PropertyFrame::ApplyAll() {
  HRESULT first = S_OK;
  for (auto& page : pages_) {
    HRESULT hr = page->Apply();
    // A failure does not stop the loop: results S_OK, E_FAIL, E_POINTER mean all three pages were
    // tried, and E_FAIL is returned.
    if (FAILED(hr) && SUCCEEDED(first)) first = hr;
  }
  UpdateApply();
  return first;
}

void PropertyFrame::OnStatusChange(DWORD) { UpdateApply(); }

void PropertyFrame::UpdateApply() {
  bool dirty = false;
  // S_FALSE is a success code too, so only the comparison with S_OK tells dirty from clean.
  for (auto& page : pages_) dirty = dirty || page->IsPageDirty() == S_OK;
  apply_->setEnabled(dirty);
}

HRESULT ShowPropertyFrame(QWidget* parent, const QString& title, IUnknown* object, const std::vector<CLSID>& pages) {
  if (!object) return E_POINTER;
  PropertyFrame frame(parent, title, object, pages);
  if (frame.Tabs()->count() == 0) return E_FAIL;
  frame.exec();
  return S_OK;
}
