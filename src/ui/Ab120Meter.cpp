/*
 * Paints a needle meter with a 120° dial. The setters store a colour and request a repaint;
 * paintEvent does all the drawing and works out the layout from the current widget size each time,
 * keeping no geometry between calls. The scale, raw value and value state come from TAbInstrument.
 * Ticks, labels and needle all go through AngleOf and Polar, so they stay aligned, and the order
 * of painting matters because later parts cover earlier ones.
 */
#include "ui/Ab120Meter.h"

#include "ui/InstrumentPaint.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

TAb120Meter::TAb120Meter(QWidget* parent)
    : TAbInstrument(TInstrumentScale::Current(), parent), FNeedlePen(Qt::black), FNeedleBrush(Qt::white),
      FCenterBrush(Qt::black), FCenterPen(Qt::black)
{
}

void TAb120Meter::SetNeedlePenColor(const QColor& color)
{
    FNeedlePen = color;
    update();
}

void TAb120Meter::SetNeedleBrushColor(const QColor& color)
{
    FNeedleBrush = color;
    update();
}

void TAb120Meter::SetCenterBrushColor(const QColor& color)
{
    FCenterBrush = color;
    update();
}

void TAb120Meter::SetCenterPenColor(const QColor& color)
{
    FCenterPen = color;
    update();
}

namespace {
// Angle in degrees (counter-clockwise from 3 o'clock) of a scale fraction: the
// 120° arc runs from 150° (left end) to 30° (right end).
qreal AngleOf(qreal fraction)
{
    return 150.0 - 120.0 * fraction;
}

QPointF Polar(const QPointF& centre, qreal radius, qreal degrees)
{
    const qreal a = qDegreesToRadians(degrees);
    // Widget y grows downwards, hence the minus: 90° with radius 50 around (100, 100) gives (100,
    // 50), straight up.
    return {centre.x() + radius * qCos(a), centre.y() - radius * qSin(a)};
}
} // namespace

void TAb120Meter::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QRectF area = QRectF(rect()).adjusted(2, 2, -2, -2);
    // Fonts and margins scale with this unit. At the size hint of 200 x 160 the area is 196 x 156,
    // and the unit is the smaller of 196 and 195.
    const qreal unit = qMin(area.width(), area.height() * 1.25);

    // Signal name.
    // A long signal name (English) shrinks to the width rather than running over.
    const QFont titleFont = FitToWidth(InstrumentFont(font(), unit * 0.075, 1.0, 1.6), SignalName(), area.width());
    const qreal titleH = QFontMetricsF(titleFont).height() + 2;
    p.setFont(titleFont);
    p.setPen(CaptionColor());
    p.drawText(QRectF(area.left(), area.top(), area.width(), titleH), Qt::AlignCenter, SignalName());

    // Face.
    const QRectF face = QRectF(area.left(), area.top() + titleH + 1, area.width(), area.height() - titleH - 1);
    const qreal corner = qMax<qreal>(3, unit * 0.04);
    QLinearGradient faceGrad(face.topLeft(), face.bottomLeft());
    faceGrad.setColorAt(0, QColor(0xFF, 0xFF, 0xFF));
    faceGrad.setColorAt(1, QColor(0xEE, 0xF0, 0xF3));
    p.setBrush(faceGrad);
    p.setPen(QPen(QColor(0xA9, 0xAF, 0xB8), 1));
    p.drawRoundedRect(face.adjusted(0.5, 0.5, -0.5, -0.5), corner, corner);

    const QFont scaleFont = InstrumentFont(font(), unit * 0.062, 0.8, 1.3);
    QFont valueFont = InstrumentFont(font(), unit * 0.085, 1.0, 1.8);
    valueFont.setBold(true);
    const QFontMetricsF sfm(scaleFont);
    const QFontMetricsF vfm(valueFont);
    const qreal pad = qMax<qreal>(3, unit * 0.035);
    const qreal valueH = vfm.height();

    // The pivot sits above the value text; the arc must fit the face's width and
    // height, and the whole dial is centred vertically in the face.
    const qreal hub = qMax<qreal>(2.5, unit * 0.028);
    const qreal tail = hub * 1.7;
    const qreal below = tail + 1 + valueH; // from the pivot down to the end of the value text
    // The arc ends lie 60° either side of vertical, so the dial is 2 * radius * sin 60° wide; the
    // first limit solves that for the face width less the padding. The second is the height left
    // above the pivot. The smaller one wins, but never below 10, so a tiny widget may overrun its
    // face rather than get a negative radius.
    const qreal radius = qMax<qreal>(
        10, qMin((face.width() / 2 - pad) / qSin(qDegreesToRadians(60.0)), face.height() - 2 * pad - below));
    const qreal spare = qMax<qreal>(0, face.height() - 2 * pad - below - radius);
    const QPointF pivot(face.center().x(), face.top() + pad + spare / 2 + radius);
    const qreal major = radius * 0.11;
    const qreal minor = radius * 0.06;

    // Arc and ticks.
    const TInstrumentScale& sc = Scale();
    // At least 1 each, since both serve as divisors below.
    const int steps = qMax(1, sc.Steps);
    const int subs = qMax(1, sc.SubSteps);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(ScaleColor(), qMax<qreal>(1.0, radius * 0.018), Qt::SolidLine, Qt::FlatCap));
    const QRectF arcRect(pivot.x() - radius, pivot.y() - radius, 2 * radius, 2 * radius);
    // drawArc counts in sixteenths of a degree, counter-clockwise from 3 o'clock: start at 30°,
    // sweep 120° to 150°.
    p.drawArc(arcRect, int(30 * 16), int(120 * 16));
    // Both ends get a tick: 5 steps of 2 sub-steps give 11 ticks, the even ones major.
    for (int i = 0; i <= steps * subs; ++i) {
        const bool isMajor = i % subs == 0;
        const qreal a = AngleOf(qreal(i) / (steps * subs));
        p.setPen(QPen(ScaleColor(), qMax<qreal>(isMajor ? 1.4 : 0.9, radius * (isMajor ? 0.022 : 0.012))));
        p.drawLine(Polar(pivot, radius, a), Polar(pivot, radius - (isMajor ? major : minor), a));
    }
    p.setFont(scaleFont);
    p.setPen(ScaleFontColor());
    const qreal labelRadius = radius - major - sfm.height() * 0.75;
    for (int i = 0; i <= steps; ++i) {
        const QPointF c = Polar(pivot, labelRadius, AngleOf(qreal(i) / steps));
        const QString label = sc.StepLabel(i);
        const qreal w = sfm.horizontalAdvance(label) + 2;
        p.drawText(QRectF(c.x() - w / 2, c.y() - sfm.height() / 2, w, sfm.height()), Qt::AlignCenter, label);
    }

    // Needle: a slim tapered blade; it pins at the ends beyond the range. A value
    // never read has none; a stale one is drawn faded.
    const bool stale = ValueState() == vsStale;
    if (ValueState() != vsUnknown) {
        // AngleOf does not clamp, so the needle stays on the arc only while Fraction keeps its
        // result within 0 to 1.
        const qreal angle = AngleOf(sc.Fraction(Raw()));
        const qreal len = radius - minor * 0.5;
        const qreal half = qMax<qreal>(1.5, radius * 0.035);
        QPainterPath needle;
        // Four corners: the tip, just short of the arc by half a minor tick, one side at the
        // pivot, the short tail behind it, and the other side.
        needle.moveTo(Polar(pivot, len, angle));
        needle.lineTo(Polar(pivot, half, angle + 90));
        needle.lineTo(Polar(pivot, tail, angle + 180));
        needle.lineTo(Polar(pivot, half, angle - 90));
        needle.closeSubpath();
        p.setBrush(stale ? Faded(NeedleBrushColor()) : NeedleBrushColor());
        p.setPen(QPen(stale ? Faded(NeedlePenColor()) : NeedlePenColor(), qMax<qreal>(1.0, radius * 0.014),
                      Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPath(needle);
    }

    // Drawn after the needle to cover its middle, and also when the value is unknown and there is
    // no needle.
    p.setBrush(stale ? Faded(CenterBrushColor()) : CenterBrushColor());
    p.setPen(QPen(stale ? Faded(CenterPenColor()) : CenterPenColor(), 1));
    p.drawEllipse(pivot, hub, hub);

    // Value text.
    p.setFont(valueFont);
    // The text starts at tail + 1 under the pivot and is valueH high, the same sum as in "below";
    // change them together or the text leaves the space reserved for it.
    p.setPen(ValueTextColor(ScaleFontColor()));
    p.drawText(QRectF(face.left(), pivot.y() + tail + 1, face.width(), valueH), Qt::AlignCenter, ShownText());
}
