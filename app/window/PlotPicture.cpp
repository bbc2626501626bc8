/*
 * Records drawing calls as steps in one list and replays that list in two ways, onto a QPainter or
 * as SVG text. Both replays walk the steps in insertion order with a switch over the same kinds,
 * so later steps cover earlier ones in either output. A change to one switch, such as a cap, a
 * join or a smoothing setting, needs its counterpart in the other, or screen and file drift apart.
 * Replaying leaves the list unchanged, so a picture can be painted and written repeatedly.
 */
#include "app/window/PlotPicture.h"

#include <QFontInfo>
#include <QPainter>
#include <QPen>
#include <QPolygonF>

#include <utility>

namespace qel {
namespace {

// A coordinate for the SVG: two decimals at most, no exponent, no locale.
QString Num(qreal v) {
  // The fixed two decimals guarantee a point, so stripping zeros stops there: 100 gives "100.00",
  // then "100.", then "100", and 12.5 gives "12.5".
  QString s = QString::number(v, 'f', 2);
  while (s.endsWith(QLatin1Char('0'))) s.chop(1);
  if (s.endsWith(QLatin1Char('.'))) s.chop(1);
  // A small negative such as -0.004 rounds to "-0.00" and is stripped to "-0" by now, hence this
  // test comes last.
  if (s == QLatin1String("-0")) s = QStringLiteral("0");
  return s;
}

// fill="#rrggbb" and, for a colour that is not opaque, its opacity.
QString PaintAttributes(const char* what, const QColor& colour) {
  QString s = QStringLiteral(" %1=\"%2\"").arg(QLatin1String(what), colour.name(QColor::HexRgb));
  // The #rrggbb form carries no alpha, so it goes into an attribute of its own: alpha 0.35 on a
  // stroke adds stroke-opacity="0.35".
  if (colour.alpha() < 255) s += QStringLiteral(" %1-opacity=\"%2\"").arg(QLatin1String(what), Num(colour.alphaF()));
  return s;
}

}  // namespace

TPlotPicture::TPlotPicture(QSize size, const QFont& font) : FSize(size), FFont(font) {}

void TPlotPicture::Fill(const QRectF& rect, const QColor& colour) {
  TStep step;
  step.kind = TKind::Fill;
  step.colour = colour;
  step.rect = rect;
  FSteps.push_back(std::move(step));
}

void TPlotPicture::Lines(std::vector<QLineF> lines, const QColor& colour, qreal width) {
  if (lines.empty()) return;
  TStep step;
  step.kind = TKind::Lines;
  step.colour = colour;
  step.width = width;
  // The ends are stored flat: line k occupies points 2k and 2k + 1, which both replays rely on
  // when they step by two.
  step.points.reserve(lines.size() * 2);
  for (const QLineF& l : lines) {
    step.points.push_back(l.p1());
    step.points.push_back(l.p2());
  }
  FSteps.push_back(std::move(step));
}

void TPlotPicture::Polyline(std::vector<QPointF> points, const QColor& colour, qreal width) {
  // An empty run is accepted and leaves no step, so a caller may pass on its runs without testing
  // them.
  if (points.empty()) return;
  TStep step;
  step.kind = TKind::Polyline;
  step.colour = colour;
  step.width = width;
  step.points = std::move(points);
  FSteps.push_back(std::move(step));
}

void TPlotPicture::Text(const QPointF& at, const QString& text, const QColor& colour) {
  TStep step;
  step.kind = TKind::Text;
  step.colour = colour;
  step.points = {at};
  step.text = text;
  FSteps.push_back(std::move(step));
}

// Nothing here checks nesting: each group begun has to be ended before Svg is called, as the tags
// are written just as the steps come.
void TPlotPicture::BeginGroup(const QString& id) {
  TStep step;
  step.kind = TKind::Begin;
  step.text = id;
  FSteps.push_back(std::move(step));
}

void TPlotPicture::EndGroup() {
  TStep step;
  step.kind = TKind::End;
  FSteps.push_back(std::move(step));
}

void TPlotPicture::Paint(QPainter& painter) const {
  // Font, pen and render hints change below; saving them lets the caller go on drawing with its
  // own settings.
  painter.save();
  painter.setFont(FFont);
  for (const TStep& s : FSteps) {
    switch (s.kind) {
      case TKind::Fill: painter.fillRect(s.rect, s.colour); break;
      case TKind::Lines: {
        painter.setRenderHint(QPainter::Antialiasing, false);
        // The flat cap ends a stroke exactly at its end points, as the SVG path does by default,
        // since it names no cap.
        painter.setPen(QPen(s.colour, s.width, Qt::SolidLine, Qt::FlatCap));
        std::vector<QLineF> lines;
        lines.reserve(s.points.size() / 2);
        for (size_t i = 0; i + 1 < s.points.size(); i += 2) lines.emplace_back(s.points[i], s.points[i + 1]);
        painter.drawLines(lines.data(), static_cast<int>(lines.size()));
        break;
      }
      case TKind::Polyline:
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setPen(QPen(s.colour, s.width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPolyline(s.points.data(), static_cast<int>(s.points.size()));
        break;
      case TKind::Text:
        // The hint persists between steps, so it is set again here; a preceding Lines step leaves
        // it off.
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setPen(s.colour);
        painter.drawText(s.points.front(), s.text);
        break;
      case TKind::Begin:
      case TKind::End: break;
    }
  }
  painter.restore();
}

QByteArray TPlotPicture::Svg() const {
  // QFontInfo tells the font actually in use, and its size in pixels even where the QFont was
  // given points.
  const QFontInfo info(FFont);
  QString svg;
  svg += QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
  svg += QStringLiteral(
             "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"%1\" height=\"%2\" "
             "viewBox=\"0 0 %1 %2\" font-family=\"%3\" font-size=\"%4px\">\n")
             .arg(QString::number(FSize.width()), QString::number(FSize.height()), XmlEscaped(info.family()),
                  QString::number(info.pixelSize()));
  for (const TStep& s : FSteps) {
    switch (s.kind) {
      case TKind::Fill:
        svg += QStringLiteral("<rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"%4\"%5/>\n")
                   .arg(Num(s.rect.x()), Num(s.rect.y()), Num(s.rect.width()), Num(s.rect.height()),
                        PaintAttributes("fill", s.colour));
        break;
      case TKind::Lines: {
        // All lines of a step share one path: (0.5, 0) to (0.5, 10) adds "M0.5 0L0.5 10". The
        // crispEdges below corresponds to painting without antialiasing.
        QString d;
        for (size_t i = 0; i + 1 < s.points.size(); i += 2) {
          d += QStringLiteral("M%1 %2L%3 %4")
                   .arg(Num(s.points[i].x()), Num(s.points[i].y()), Num(s.points[i + 1].x()), Num(s.points[i + 1].y()));
        }
        svg += QStringLiteral("<path d=\"%1\" fill=\"none\" stroke-width=\"%2\" shape-rendering=\"crispEdges\"%3/>\n")
                   .arg(d, Num(s.width), PaintAttributes("stroke", s.colour));
        break;
      }
      case TKind::Polyline: {
        QString points;
        for (const QPointF& p : s.points) {
          if (!points.isEmpty()) points += QLatin1Char(' ');
          points += Num(p.x()) + QLatin1Char(',') + Num(p.y());
        }
        svg += QStringLiteral(
                   "<polyline points=\"%1\" fill=\"none\" stroke-width=\"%2\" stroke-linecap=\"round\" "
                   "stroke-linejoin=\"round\"%3/>\n")
                   .arg(points, Num(s.width), PaintAttributes("stroke", s.colour));
        break;
      }
      case TKind::Text:
        // All values go into one arg call, which replaces the markers in a single pass, so a text
        // that itself contains "%1" stays intact. Preserved space keeps leading and repeated
        // blanks, which would otherwise collapse and shift the text.
        svg += QStringLiteral("<text x=\"%1\" y=\"%2\" xml:space=\"preserve\"%3>%4</text>\n")
                   .arg(Num(s.points.front().x()), Num(s.points.front().y()), PaintAttributes("fill", s.colour),
                        XmlEscaped(s.text));
        break;
      case TKind::Begin: svg += QStringLiteral("<g id=\"%1\">\n").arg(XmlEscaped(s.text)); break;
      case TKind::End: svg += QStringLiteral("</g>\n"); break;
    }
  }
  svg += QStringLiteral("</svg>\n");
  // The encoding has to agree with the one declared in the XML header above.
  return svg.toUtf8();
}

std::vector<QString> TPlotPicture::Texts() const {
  std::vector<QString> texts;
  for (const TStep& s : FSteps) {
    if (s.kind == TKind::Text) texts.push_back(s.text);
  }
  return texts;
}

QString XmlEscaped(const QString& text) {
  QString out;
  out.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    const char16_t u = c.unicode();
    if (c.isSurrogate()) {  // a pair is kept; a lone half cannot be written
      if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
        out += c;
        // Advancing i consumes the low half too; otherwise the next turn would take it for a lone
        // one and add U+FFFD after a valid pair.
        out += text[++i];
      } else {
        out += QChar(0xFFFD);
      }
      continue;
    }
    switch (u) {
      case u'&': out += QLatin1String("&amp;"); break;
      case u'<': out += QLatin1String("&lt;"); break;
      case u'>': out += QLatin1String("&gt;"); break;
      case u'"': out += QLatin1String("&quot;"); break;
      case u'\'': out += QLatin1String("&apos;"); break;
      default:
        if ((u < 0x20 && u != u'\t' && u != u'\n' && u != u'\r') || u == 0xFFFE || u == 0xFFFF) {
          out += QChar(0xFFFD);
        } else {
          out += c;
        }
    }
  }
  return out;
}

}  // namespace qel
