/*
 * Builds the window's rows in steps: a row widget first gets its height and horizontal layout, the
 * Add helpers then fill it through that layout, and StackRows sets the rows into a column.
 */
#include "app/window/WindowRows.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

#include <cmath>

namespace qel {

int DesignPx(const QWidget* widget, int iDesign) {
  // Rounds to the nearest pixel: 33 at 96 dpi is 26.4 and gives 26; the double divisor keeps the
  // fraction.
  return static_cast<int>(std::lround(iDesign * widget->logicalDpiY() / double(kDesignDpi)));
}

QHBoxLayout* RowLayout(QWidget* row, int designHeight) {
  row->setFixedHeight(DesignPx(row, designHeight));
  const int inset = DesignPx(row, kListSideMargin);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(inset, 0, inset, 0);
  layout->setSpacing(inset);
  return layout;
}

QHBoxLayout* NewRow(QWidget* parent, QWidget*& row, const char* name, int designHeight) {
  row = Named(new QWidget(parent), name);
  return RowLayout(row, designHeight);
}

QPushButton* AddButton(QHBoxLayout* row, const char* name) {
  // Gives the row's widget as parent, so the layout must already be installed on one, as RowLayout
  // does.
  auto* b = Named(new QPushButton(row->parentWidget()), name);
  b->setFixedSize(DesignPx(b, kButtonWidth), DesignPx(b, kButtonHeight));
  row->addWidget(b);
  return b;
}

QLabel* AddLabel(QHBoxLayout* row, const char* name) {
  auto* l = Named(new QLabel(row->parentWidget()), name);
  row->addWidget(l);
  return l;
}

QLineEdit* AddReadOnlyEdit(QHBoxLayout* row, const char* name, QPalette::ColorRole background, int stretch) {
  QLineEdit* e = AddEdit(row, name, stretch);
  e->setReadOnly(true);
  e->setFocusPolicy(Qt::ClickFocus);  // its text can be selected and copied; Tab passes it by
  QPalette p = e->palette();
  p.setColor(QPalette::Base, p.color(background));
  e->setPalette(p);
  return e;
}

std::vector<QSpacerItem*> StackRows(QVBoxLayout* column, std::initializer_list<QWidget*> rows, QWidget* stretched,
                                    int gap) {
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  std::vector<QSpacerItem*> gaps;
  const auto addGap = [&] {
    // The column owns the spacers; the returned pointers are valid only while it keeps them. The
    // gap is taken as given, not scaled by DesignPx.
    gaps.push_back(new QSpacerItem(0, gap, QSizePolicy::Minimum, QSizePolicy::Fixed));
    column->addSpacerItem(gaps.back());
  };
  for (QWidget* row : rows) {
    // Added for a null row too: {a, null, b} gives four gaps, two of them between a and b.
    addGap();
    if (row) column->addWidget(row, row == stretched ? 1 : 0);
  }
  addGap();
  return gaps;
}

}  // namespace qel
