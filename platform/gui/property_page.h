#pragma once
// Property pages: a page edits the objects it is connected to inside a
// property frame, which shows it as one tab and applies it on OK or Apply.
// A page builds its widget when it is activated and drops it when it is
// deactivated; the hooks On* are what a page overrides.

#include <QSize>
#include <QString>
#include <QWidget>

#include "platform/com/unknown.h"

// IPropertyPageSite::OnStatusChange flags.
constexpr DWORD PROPPAGESTATUS_DIRTY = 0x1;
constexpr DWORD PROPPAGESTATUS_VALIDATE = 0x2;
constexpr DWORD PROPPAGESTATUS_CLEAN = 0x4;

struct PROPPAGEINFO {
  QString title;
  QSize size;  // the page's preferred size in pixels
};

// What a page tells its frame.
class IPropertyPageSite {
 public:
  virtual void OnStatusChange(DWORD flags) = 0;

 protected:
  ~IPropertyPageSite() = default;
};

class CBasePropertyPage {
 public:
  // The usual page of 250 x 152 dialog units.
  static constexpr QSize kDefaultSize{375, 250};

  explicit CBasePropertyPage(QString title, QSize size = kDefaultSize);
  CBasePropertyPage(const CBasePropertyPage&) = delete;
  CBasePropertyPage& operator=(const CBasePropertyPage&) = delete;
  virtual ~CBasePropertyPage();

  HRESULT SetPageSite(IPropertyPageSite* site);
  // One object connects the page to it (OnConnect; a failure leaves the
  // page unconnected); no object disconnects it (OnDisconnect).
  HRESULT SetObjects(ULONG count, IUnknown** objects);
  // Builds the page's widget inside `parent` (OnActivate).
  HRESULT Activate(QWidget* parent);
  // Destroys the widget (OnDeactivate first).
  HRESULT Deactivate();
  // Applies a dirty page (OnApplyChanges); success makes it clean.
  HRESULT Apply();
  // S_OK when dirty, S_FALSE when clean.
  HRESULT IsPageDirty();
  HRESULT GetPageInfo(PROPPAGEINFO* info);

  // The page's widget while it is active.
  QWidget* Widget() const { return widget_; }

 protected:
  virtual HRESULT OnConnect(IUnknown*) { return S_OK; }
  virtual HRESULT OnDisconnect() { return S_OK; }
  virtual HRESULT OnActivate() { return S_OK; }
  virtual HRESULT OnDeactivate() { return S_OK; }
  virtual HRESULT OnApplyChanges() { return S_OK; }
  // The widget Activate makes; a page that draws itself returns its own.
  virtual QWidget* CreateWidget(QWidget* parent) { return new QWidget(parent); }

  // Marks the page changed and tells the frame, which enables Apply.
  void SetDirty();
  bool IsDirty() const { return dirty_; }

 private:
  QString title_;
  QSize size_;
  IPropertyPageSite* site_ = nullptr;
  QWidget* widget_ = nullptr;
  bool connected_ = false;
  bool dirty_ = false;
};
