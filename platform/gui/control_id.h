#pragma once
// Every control of a dialog is named after its resource id, "id_1036", so
// that tests (and anyone inspecting the window) find it by that id.

#include <QString>
#include <QWidget>

namespace gui {

template <class W>
W* Named(W* widget, int id) {
  widget->setObjectName(QStringLiteral("id_%1").arg(id));
  return widget;
}

}  // namespace gui
