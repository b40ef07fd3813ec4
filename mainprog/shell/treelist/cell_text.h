#pragma once
// How a tree-list cell cuts a text that does not fit: the text loses
// characters from its end while it is wider than the cell less 8 pixels;
// when anything was lost, one more character goes and "..." is appended.

#include <QString>

#include <functional>

// `widthOf` measures a text in pixels; it must grow with the text's length.
QString CutCellText(const QString& text, int cellWidth, const std::function<int(const QString&)>& widthOf);
