// TPlotPicture: a picture kept as a short list of drawing steps (sets of
// straight lines, polylines, filled rectangles, texts) in pixels of the
// widget it was made for, so that one picture is painted on the screen by
// QPainter and written as SVG 1.1 by the writer below: the two show the same
// lines, areas and texts at the same places. Nothing but Qt Core and Gui
// (the window's Windows build has no Qt SVG).
//
// Texts are placed by their baseline's left end, so the maker measures them
// with the picture's font (one font for the whole picture); the SVG names
// that font's family and pixel size.
//
// Thread affinity: none inside; Paint on the thread that owns the device.
#pragma once

#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QLineF>
#include <QPointF>
#include <QRectF>
#include <QSize>
#include <QString>

#include <vector>

class QPainter;

namespace qel {

class TPlotPicture {
 public:
  TPlotPicture() = default;
  TPlotPicture(QSize size, const QFont& font);

  QSize Size() const { return FSize; }
  const QFont& Font() const { return FFont; }

  // Steps, painted in the order they are added.
  void Fill(const QRectF& rect, const QColor& colour);
  // Straight lines drawn crisp (not smoothed): strokes, ticks, frames.
  void Lines(std::vector<QLineF> lines, const QColor& colour, qreal width = 1.0);
  // A line through the points, smoothed.
  void Polyline(std::vector<QPointF> points, const QColor& colour, qreal width = 1.0);
  // A text whose baseline begins at `at`.
  void Text(const QPointF& at, const QString& text, const QColor& colour);
  // The steps between Begin and End form one group: in the SVG a g element
  // with this id (an XML name: letters, digits, '-'), on the screen nothing.
  void BeginGroup(const QString& id);
  void EndGroup();

  void Paint(QPainter& painter) const;
  // The whole picture as an SVG 1.1 document, UTF-8.
  QByteArray Svg() const;

  // The texts in order (what the picture says).
  std::vector<QString> Texts() const;

 private:
  enum class TKind { Fill, Lines, Polyline, Text, Begin, End };
  struct TStep {
    TKind kind = TKind::Fill;
    QColor colour;
    qreal width = 1.0;
    QRectF rect;                  // Fill
    std::vector<QPointF> points;  // Lines: pairs of ends; Polyline: the points; Text: its place
    QString text;                 // Text; Begin: the group's id
  };
  QSize FSize;
  QFont FFont;
  std::vector<TStep> FSteps;
};

// Text as XML character data or an attribute value: & < > " ' as
// references, and the characters XML 1.0 cannot hold (controls other than
// tab, line feed and carriage return; U+FFFE, U+FFFF) as U+FFFD.
QString XmlEscaped(const QString& text);

}  // namespace qel
