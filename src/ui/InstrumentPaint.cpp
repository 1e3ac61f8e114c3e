/*
 * Gives painted instruments their common lamp drawing, stale colour, status-bit test and font
 * sizing. The font helpers build on each other: InstrumentFont derives limits from the widget's
 * font and hands them to ScaledFont, and FitToWidth can then shrink the result for a given text.
 * No state is kept between calls, and PaintLamp restores the painter it was given.
 */
#include "ui/InstrumentPaint.h"

#include "ui/InstrumentColors.h"

#include <QFontInfo>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>

bool StatusBitSet(int status, int bit)
{
    // Shifting a 32-bit value by a negative count or by 32 and more is undefined, so such bits are
    // answered here.
    if (bit < 0 || bit > 31)
        return false;
    return (quint32(status) >> bit) & 1u;
}

QColor Faded(const QColor& color)
{
    const QColor& base = InstrumentColors::StaleBase;
    // Two parts colour to three parts base in integer arithmetic: a red of 60 against the base's
    // 214 gives (120 + 642) / 5 = 152. Alpha is not carried over, so the result is opaque.
    const auto mix = [](int a, int b) { return (2 * a + 3 * b) / 5; };
    return QColor(mix(color.red(), base.red()), mix(color.green(), base.green()), mix(color.blue(), base.blue()));
}

void PaintLamp(QPainter& p, const QRectF& lamp, const QColor& color, bool lit)
{
    p.save();
    p.setPen(Qt::NoPen);
    // The glow goes first so that the bezel covers its inner part. It reaches 0.62 of the width
    // from the centre, which is 12% of the width beyond the lamp on each side, so the caller has
    // to leave that margin.
    if (lit) {
        // Glow around the lens.
        QRadialGradient glow(lamp.center(), lamp.width() * 0.62);
        QColor g = color;
        g.setAlphaF(0.35);
        glow.setColorAt(0.70, g);
        g.setAlphaF(0.0);
        glow.setColorAt(1.0, g);
        p.setBrush(glow);
        p.drawEllipse(lamp.center(), lamp.width() * 0.62, lamp.height() * 0.62);
    }
    // Bezel: a ring lit from the top left.
    QLinearGradient bezel(lamp.topLeft(), lamp.bottomRight());
    bezel.setColorAt(0, QColor(0xFA, 0xFA, 0xFA));
    bezel.setColorAt(1, QColor(0x80, 0x84, 0x8A));
    p.setBrush(bezel);
    p.drawEllipse(lamp);

    // Small lamps keep a visible ring: at a width of 10 the tenth would be 1, so 1.5 is used.
    const qreal ring = qMax<qreal>(1.5, lamp.width() * 0.1);
    const QRectF lens = lamp.adjusted(ring, ring, -ring, -ring);
    QRadialGradient body(lens.center() - QPointF(lens.width() * 0.15, lens.height() * 0.15), lens.width() * 0.65);
    body.setColorAt(0, lit ? color.lighter(150) : color.lighter(125));
    body.setColorAt(0.6, color);
    body.setColorAt(1, color.darker(lit ? 125 : 140));
    p.setBrush(body);
    p.setPen(QPen(color.darker(170), qMax<qreal>(0.8, lens.width() * 0.03)));
    p.drawEllipse(lens);

    // Specular highlight.
    const QRectF spot(lens.left() + lens.width() * 0.2, lens.top() + lens.height() * 0.1, lens.width() * 0.45,
                      lens.height() * 0.32);
    QLinearGradient shine(spot.topLeft(), spot.bottomLeft());
    shine.setColorAt(0, QColor(255, 255, 255, lit ? 200 : 150));
    shine.setColorAt(1, QColor(255, 255, 255, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(shine);
    p.drawEllipse(spot);
    p.restore();
}

QFont ScaledFont(const QFont& base, qreal pixelSize, qreal minPx, qreal maxPx)
{
    QFont f = base;
    // setPixelSize needs a size above zero, hence the lower limit of 1 after rounding.
    f.setPixelSize(qMax(1, qRound(qBound(minPx, pixelSize, maxPx))));
    return f;
}

QFont InstrumentFont(const QFont& base, qreal pixelSize, qreal floorShare, qreal ceilShare)
{
    // QFontInfo yields pixels even for a font set in points, where QFont::pixelSize() returns -1.
    // With a 12 px base and shares 0.8 and 2, sizes stay within 9.6 to 24, so a request for 5
    // becomes 10 px after rounding.
    const qreal basePx = QFontInfo(base).pixelSize();
    return ScaledFont(base, pixelSize, qMax<qreal>(6, basePx * floorShare), basePx * ceilShare);
}

QFont FitToWidth(const QFont& font, const QString& text, qreal width, qreal minPx)
{
    QFont f = font;
    int px = QFontInfo(f).pixelSize();
    // Shrinks one pixel at a time. Text that fits at once gets its font back unchanged; at minPx
    // the loop ends even if the text is still too wide.
    while (px > minPx && QFontMetricsF(f).horizontalAdvance(text) > width)
        f.setPixelSize(--px);
    return f;
}
