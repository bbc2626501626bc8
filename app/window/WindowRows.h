// The window's design sizes and the helpers that build its rows.
//
// A design size is in pixels at 120 pixels per inch, the density the
// family's window was laid out at; DesignPx scales it to a widget's screen.
// A row is a widget of a fixed height whose controls are laid out left to
// right, inset like the channel list. The Add helpers create a control,
// under its object name (tests and the screenshot tool look controls up by
// it), in the widget of a row's layout and add it to the row; the focus
// chain follows the order in which controls are created.
//
// Thread affinity: GUI thread only.
#pragma once

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPalette>
#include <QString>
#include <QWidget>

#include <initializer_list>
#include <vector>

class QLabel;
class QPushButton;
class QSpacerItem;
class QVBoxLayout;

namespace qel {

inline constexpr int kDesignDpi = 120;
inline constexpr int kButtonRowHeight = 46;  // button row and continue row
inline constexpr int kEditRowHeight = 33;    // start-time, filter, range, limit and status rows
inline constexpr int kRowSpacing = 10;       // free above and below each row
inline constexpr int kButtonWidth = 120;
inline constexpr int kButtonHeight = 38;
inline constexpr int kLabelWidth = 137;    // the captions before the rows' edits
inline constexpr int kListSideMargin = 8;  // list view, and the rows' contents
inline constexpr int kListTopMargin = 4;   // above and below the list

int DesignPx(const QWidget* widget, int iDesign);

template <typename T>
T* Named(T* widget, const char* name) {
  widget->setObjectName(QString::fromLatin1(name));
  return widget;
}

// Makes row a row of the design height; its layout.
QHBoxLayout* RowLayout(QWidget* row, int designHeight);
// A new row `name` of the design height in parent, stored in row; its layout.
QHBoxLayout* NewRow(QWidget* parent, QWidget*& row, const char* name, int designHeight);

QPushButton* AddButton(QHBoxLayout* row, const char* name);  // of the design button size
QLabel* AddLabel(QHBoxLayout* row, const char* name);

// An edit that fills the row's height and shares its width by stretch
// (T a QLineEdit).
template <typename T = QLineEdit>
T* AddEdit(QHBoxLayout* row, const char* name, int stretch = 0) {
  auto* e = Named(new T(row->parentWidget()), name);
  e->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  row->addWidget(e, stretch);
  return e;
}

// A read-only edit on the background colour of the palette's role `background`.
QLineEdit* AddReadOnlyEdit(QHBoxLayout* row, const char* name, QPalette::ColorRole background, int stretch = 0);

// Lays out rows top to bottom in column, each with a gap of `gap` pixels
// above it and one below the last; a null row stands for a second gap. The
// row `stretched` takes the height left over. Returns the gaps in order.
std::vector<QSpacerItem*> StackRows(QVBoxLayout* column, std::initializer_list<QWidget*> rows, QWidget* stretched,
                                    int gap);

}  // namespace qel
