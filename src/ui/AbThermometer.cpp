/*
 * Draws a temperature reading as liquid in a glass tube beside a scale. paintEvent works from the
 * outside in: it measures and draws the title and the value text, gives the remaining height to
 * the tube, and then derives the tube, bulb, ticks and labels from one tube width. Liquid, ticks
 * and labels share the same two end points, yTop and yBottom, so a change to either moves them
 * together. Signal name, scale, raw value and value state come from the base class.
 */
#include "ui/AbThermometer.h"

#include "ui/InstrumentColors.h"
#include "ui/InstrumentPaint.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

TAbThermometer::TAbThermometer(QWidget* parent)
    : TAbInstrument(TInstrumentScale::Temperature(), parent), FBarColor(0xE0, 0x35, 0x24),
      FBarFontColor(InstrumentColors::WindowText)
{
}

void TAbThermometer::SetBarColor(const QColor& color)
{
    FBarColor = color;
    update();
}

void TAbThermometer::SetBarFontColor(const QColor& color)
{
    FBarFontColor = color;
    update();
}

void TAbThermometer::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF area = QRectF(rect()).adjusted(2, 2, -2, -2);
    // Fonts follow the tighter of the two dimensions for a shape twice as tall as wide. At 110 x
    // 220 the area is 106 x 216, so unit is min(212, 216) = 212.
    const qreal unit = qMin(area.width() * 2.0, area.height());

    // A long signal name (English) shrinks to the width rather than running over.
    const QFont titleFont = FitToWidth(InstrumentFont(font(), unit * 0.06, 1.0, 1.6), SignalName(), area.width());
    // Measured after the title has been fitted, so a title that had to shrink hands its spare
    // height to the tube.
    const qreal titleH = QFontMetricsF(titleFont).height() + 2;
    p.setFont(titleFont);
    p.setPen(CaptionColor());
    p.drawText(QRectF(area.left(), area.top(), area.width(), titleH), Qt::AlignCenter, SignalName());

    QFont valueFont = InstrumentFont(font(), unit * 0.06, 1.0, 1.6);
    valueFont.setBold(true);
    const qreal valueH = QFontMetricsF(valueFont).height() + 2;
    p.setFont(valueFont);
    p.setPen(ValueTextColor(FBarFontColor));
    p.drawText(QRectF(area.left(), area.bottom() - valueH, area.width(), valueH), Qt::AlignCenter, ShownText());

    // Of the 6 pixels taken off besides the two texts, 2 separate the tube area from the title and
    // 4 from the value text.
    const QRectF mid(area.left(), area.top() + titleH + 2, area.width(), area.height() - titleH - valueH - 6);
    const QFont scaleFont = InstrumentFont(font(), unit * 0.048, 0.8, 1.3);
    const QFontMetricsF sfm(scaleFont);
    const TInstrumentScale& sc = Scale();
    // Both counts are used as divisors below, so a scale that gives zero is treated as having one
    // step.
    const int steps = qMax(1, sc.Steps);
    const int subs = qMax(1, sc.SubSteps);
    qreal labelW = 0;
    for (int i = 0; i <= steps; ++i)
        labelW = qMax(labelW, sfm.horizontalAdvance(sc.StepLabel(i)));

    // Tube, bulb, ticks and labels form one group centred in the widget.
    const qreal tube = qBound<qreal>(6, mid.width() * 0.14, 22);
    // The other sizes are multiples of the tube width, so the group keeps its proportions. A 106
    // wide area gives a tube of 14.84, a bulb of 29.68 and major ticks of about 10.4.
    const qreal bulb = tube * 2.0;
    const qreal major = tube * 0.7;
    const qreal minor = tube * 0.4;
    const qreal gap = tube * 0.35;
    const qreal groupW = bulb + gap + major + gap + labelW;
    const qreal x0 = mid.center().x() - groupW / 2;
    const qreal tubeX = x0 + (bulb - tube) / 2;
    const QPointF bulbC(x0 + bulb / 2, mid.bottom() - bulb / 2);
    // Leaves room above the top mark for half a label or the tube's round end, whichever is
    // taller, so neither runs into the title.
    const qreal yTop = mid.top() + qMax(sfm.height() / 2, tube / 2) + 1;
    // The lowest mark lies a little above the bulb, so at the bottom of the scale a short piece of
    // column still shows.
    const qreal yBottom = bulbC.y() - bulb / 2 - tube * 0.4;

    // Glass.
    const QColor glassPen(0x9A, 0xA1, 0xAB);
    QPainterPath glass;
    glass.addRoundedRect(QRectF(tubeX, yTop - tube / 2, tube, bulbC.y() - yTop + tube / 2), tube / 2, tube / 2);
    glass.addEllipse(bulbC, bulb / 2, bulb / 2);
    // Tube and bulb overlap. The winding rule makes the overlap count as inside, and simplified()
    // then merges both into one outline with no line across the joint.
    glass.setFillRule(Qt::WindingFill);
    p.setPen(QPen(glassPen, 1));
    p.setBrush(QColor(0xFC, 0xFC, 0xFD));
    p.drawPath(glass.simplified());

    // Liquid: bulb plus a column up to the value (pinned at the ends). A value never
    // read leaves the glass empty; a stale one is drawn faded.
    if (ValueState() != vsUnknown) {
        const QColor bar = ValueState() == vsStale ? Faded(FBarColor) : FBarColor;
        const qreal inset = qMax<qreal>(1.5, tube * 0.2);
        // y grows downwards, so the fraction is subtracted: 0 gives yBottom, 1 gives yTop and 0.5
        // the point halfway.
        const qreal level = yBottom - sc.Fraction(Raw()) * (yBottom - yTop);
        QLinearGradient liquid(QPointF(tubeX, 0), QPointF(tubeX + tube, 0));
        liquid.setColorAt(0, bar.darker(115));
        liquid.setColorAt(0.4, bar.lighter(115));
        liquid.setColorAt(1, bar.darker(125));
        p.setPen(Qt::NoPen);
        p.setBrush(liquid);
        // The column runs down to the bulb's centre, and the bulb is painted after it, which hides
        // the lower end.
        p.drawRect(QRectF(tubeX + inset, level, tube - 2 * inset, bulbC.y() - level));
        QRadialGradient bulbGrad(bulbC - QPointF(bulb * 0.15, bulb * 0.15), bulb * 0.55);
        bulbGrad.setColorAt(0, bar.lighter(135));
        bulbGrad.setColorAt(1, bar.darker(120));
        p.setBrush(bulbGrad);
        p.drawEllipse(bulbC, bulb / 2 - inset, bulb / 2 - inset);
    }

    // Scale.
    const qreal tickX = x0 + bulb + gap;
    // Counts from the bottom mark upwards with both ends included. With 6 steps of 5 sub-steps
    // that makes 31 ticks, of which every fifth, 7 in all, is a major one.
    for (int i = 0; i <= steps * subs; ++i) {
        const bool isMajor = i % subs == 0;
        const qreal y = yBottom - (yBottom - yTop) * i / (steps * subs);
        p.setPen(QPen(ScaleColor(), isMajor ? qMax<qreal>(1.2, tube * 0.1) : qMax<qreal>(0.8, tube * 0.06)));
        p.drawLine(QPointF(tickX, y), QPointF(tickX + (isMajor ? major : minor), y));
    }
    p.setPen(QPen(ScaleColor(), qMax<qreal>(1.0, tube * 0.07)));
    p.drawLine(QPointF(tickX, yTop), QPointF(tickX, yBottom));
    p.setFont(scaleFont);
    p.setPen(ScaleFontColor());
    for (int i = 0; i <= steps; ++i) {
        const qreal y = yBottom - (yBottom - yTop) * i / steps;
        // The box is centred on its tick, so the text lines up with the mark whatever the font
        // height.
        p.drawText(QRectF(tickX + major + gap, y - sfm.height() / 2, labelW + 2, sfm.height()),
                   Qt::AlignLeft | Qt::AlignVCenter, sc.StepLabel(i));
    }
}
