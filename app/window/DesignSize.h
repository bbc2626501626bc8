// The window's design sizes and the small helpers that lay out its rows.
// A design size is in pixels at 120 pixels per inch, the density the
// family's window was laid out at; DesignPx scales it to a widget's screen.
//
// Thread affinity: GUI thread only.
#pragma once

#include <QHBoxLayout>
#include <QString>
#include <QWidget>

#include <cmath>

namespace qel {

inline constexpr int kDesignDpi = 120;
inline constexpr int kEditRowHeight = 33;  // start-time, filter, range, limit and status rows
inline constexpr int kLabelWidth = 137;    // the captions before the rows' edits
inline constexpr int kListSideMargin = 8;  // list view, and the rows' contents
inline constexpr int kListTopMargin = 4;   // above and below the list

inline int DesignPx(const QWidget* widget, int iDesign) {
  return static_cast<int>(std::lround(iDesign * widget->logicalDpiY() / double(kDesignDpi)));
}

// The widget under its object name (tests and the screenshot tool look
// controls up by it).
template <typename T>
T* Named(T* widget, const char* name) {
  widget->setObjectName(QString::fromLatin1(name));
  return widget;
}

// A fixed-height row: contents laid out left to right, inset like the list;
// height and inset in screen pixels.
inline QHBoxLayout* RowLayout(QWidget* row, int height, int inset) {
  row->setFixedHeight(height);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(inset, 0, inset, 0);
  layout->setSpacing(inset);
  return layout;
}

}  // namespace qel
