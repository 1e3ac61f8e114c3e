/*
 * Draws small national flags with vector painting and offers them as icons. FlagIcon wraps a
 * locale id in an icon engine, which calls PaintFlag for whatever size is requested, so no image
 * files are involved. PaintFlag fits a 3:2 rectangle, clips it to round corners and calls the
 * painter for that id; the helpers for bands, stars and shields work in that rectangle's
 * coordinates. HasFlag guards each entry point, so FlagLocaleIds and the switch in PaintFlag have
 * to agree.
 */
#include "ui/FlagIcons.h"

#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QtMath>

namespace {
// The shares are fractions of the height and should add up to 1, or part of the flag stays
// unpainted.
void HorizontalBands(QPainter& p, const QRectF& r, const QList<QPair<qreal, QColor>>& bands)
{
    qreal y = r.top();
    for (const auto& [share, color] : bands) {
        const qreal h = r.height() * share;
        // The extra half pixel closes the seam that antialiasing would leave between bands. The
        // next band paints over it, and PaintFlag's clip cuts it off after the last: in a flag 20
        // high, a share of 0.25 is drawn 5.5 high, but the next band starts at 5.
        p.fillRect(QRectF(r.left(), y, r.width(), h + 0.5), color);
        y += h;
    }
}

void VerticalBands(QPainter& p, const QRectF& r, const QList<QPair<qreal, QColor>>& bands)
{
    qreal x = r.left();
    for (const auto& [share, color] : bands) {
        const qreal w = r.width() * share;
        p.fillRect(QRectF(x, r.top(), w + 0.5, r.height()), color);
        x += w;
    }
}

// A star with `points` tips; `rotation` in degrees turns the first tip away from straight up.
QPainterPath Star(const QPointF& c, qreal outer, qreal inner, int points = 5, qreal rotation = 0)
{
    QPainterPath path;
    for (int i = 0; i < 2 * points; ++i) {
        // Even corners are tips and odd ones the notches between them, so five points take ten
        // corners, 36 degrees apart.
        const qreal r = i % 2 ? inner : outer;
        // y grows downwards, so -90 degrees is straight up and positive rotation turns clockwise.
        const qreal a = qDegreesToRadians(rotation - 90.0 + i * 180.0 / points);
        const QPointF pt(c.x() + r * qCos(a), c.y() + r * qSin(a));
        i ? path.lineTo(pt) : path.moveTo(pt);
    }
    path.closeSubpath();
    return path;
}

void PaintChina(QPainter& p, const QRectF& r)
{
    p.fillRect(r, QColor(0xDE, 0x29, 0x10));
    const qreal u = r.width() / 30.0; // the flag's 30 x 20 construction grid
    const QColor yellow(0xFF, 0xDE, 0x00);
    p.setBrush(yellow);
    p.setPen(Qt::NoPen);
    const QPointF big(r.left() + 5 * u, r.top() + 5 * u);
    p.drawPath(Star(big, 3 * u, 1.15 * u));
    const QPointF small[] = {{10, 2}, {12, 4}, {12, 7}, {10, 9}};
    for (const QPointF& s : small) {
        const QPointF c(r.left() + s.x() * u, r.top() + s.y() * u);
        // Each small star points one tip at the big star.
        const qreal towards = qRadiansToDegrees(qAtan2(big.y() - c.y(), big.x() - c.x())) + 90.0;
        p.drawPath(Star(c, 1 * u, 0.38 * u, 5, towards));
    }
}

void PaintTaiwan(QPainter& p, const QRectF& r)
{
    p.fillRect(r, QColor(0xFE, 0x00, 0x00));
    const QRectF canton(r.left(), r.top(), r.width() / 2, r.height() / 2);
    p.fillRect(canton, QColor(0x00, 0x00, 0x95));
    const QPointF c = canton.center();
    const qreal s = canton.height();
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    // The sun is built in layers: a white star with 12 tips, a blue disc just inside its notches,
    // and a smaller white disc that leaves a blue ring of 0.03 of the canton's height.
    p.drawPath(Star(c, s * 0.38, s * 0.2, 12));
    p.setBrush(QColor(0x00, 0x00, 0x95));
    p.drawEllipse(c, s * 0.19, s * 0.19);
    p.setBrush(Qt::white);
    p.drawEllipse(c, s * 0.16, s * 0.16);
}

void PaintUsa(QPainter& p, const QRectF& r)
{
    const qreal stripe = r.height() / 13.0;
    for (int i = 0; i < 13; ++i)
        p.fillRect(QRectF(r.left(), r.top() + i * stripe, r.width(), stripe + 0.5),
                   i % 2 ? Qt::white : QColor(0xB2, 0x22, 0x34));
    const QRectF canton(r.left(), r.top(), r.width() * 0.4, stripe * 7);
    p.fillRect(canton, QColor(0x3C, 0x3B, 0x6E));
    // Stars as a grid of dots, as many as the size allows.
    const int cols = canton.width() >= 24 ? 6 : 3;
    const int rows = canton.width() >= 24 ? 5 : 2;
    // The radius is a little over half of half a row's height, which keeps the rows apart; tiny
    // flags keep a radius of at least 0.5.
    const qreal dot = qMax<qreal>(0.5, canton.height() / (rows * 2.0) * 0.55);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < cols; ++x)
            p.drawEllipse(QPointF(canton.left() + canton.width() * (x + 0.5) / cols,
                                  canton.top() + canton.height() * (y + 0.5) / rows),
                          dot, dot);
}

// A small heraldic shield in `r`: flat top, round bottom.
QPainterPath Shield(const QRectF& r)
{
    QPainterPath path;
    path.moveTo(r.topLeft());
    path.lineTo(r.topRight());
    path.lineTo(r.right(), r.top() + r.height() * 0.55);
    path.quadTo(r.right(), r.bottom(), r.center().x(), r.bottom());
    path.quadTo(r.left(), r.bottom(), r.left(), r.top() + r.height() * 0.55);
    path.closeSubpath();
    return path;
}

void PaintPortugal(QPainter& p, const QRectF& r)
{
    VerticalBands(p, r, {{0.4, QColor(0x04, 0x6A, 0x38)}, {0.6, QColor(0xDA, 0x29, 0x1C)}});
    // The emblem is centred on the seam between the two bands, so its x must follow the first
    // band's share of 0.4.
    const QPointF c(r.left() + r.width() * 0.4, r.center().y());
    const qreal s = r.height() * 0.21;
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(0xFF, 0xE9, 0x00), qMax<qreal>(0.7, s * 0.2)));
    p.drawEllipse(c, s, s);
    p.setPen(QPen(QColor(0xDA, 0x29, 0x1C), qMax<qreal>(0.5, s * 0.1)));
    p.setBrush(Qt::white);
    p.drawPath(Shield(QRectF(c.x() - s * 0.48, c.y() - s * 0.55, s * 0.96, s * 1.1)));
}

void PaintSpain(QPainter& p, const QRectF& r)
{
    const QColor red(0xAA, 0x15, 0x1B);
    const QColor yellow(0xF1, 0xBF, 0x00);
    HorizontalBands(p, r, {{0.25, red}, {0.5, yellow}, {0.25, red}});
    if (r.height() < 14)
        return; // the arms are a blur at menu size
    const qreal h = r.height() * 0.36;
    // The shield sits a little low on purpose of balance: it reaches from 0.4 h above the centre
    // to 0.6 h below, and the crown adds 0.2 h on top, so the two together are centred in the
    // yellow band.
    const QRectF shield(r.left() + r.width() * 0.24, r.center().y() - h * 0.4, h * 0.8, h);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xC8, 0x9B, 0x00)); // crown
    p.drawRoundedRect(
        QRectF(shield.left() + shield.width() * 0.1, shield.top() - h * 0.2, shield.width() * 0.8, h * 0.16), h * 0.05,
        h * 0.05);
    p.setPen(QPen(QColor(0x8A, 0x6A, 0x00), qMax<qreal>(0.5, h * 0.04)));
    p.setBrush(red);
    p.drawPath(Shield(shield));
}

// Keeps only the locale id and paints anew on each request, so the flag stays sharp at any size.
class TFlagIconEngine : public QIconEngine {
public:
    explicit TFlagIconEngine(int localeId) : FLocaleId(localeId) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override
    {
        // Opacity would otherwise remain set on the caller's painter after a disabled icon.
        painter->save();
        if (mode == QIcon::Disabled)
            painter->setOpacity(0.45);
        PaintFlag(*painter, rect, FLocaleId);
        painter->restore();
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return scaledPixmap(size, mode, state, 1.0);
    }

    // QIcon asks for `size` in device pixels already (and sets the ratio on the
    // result), so the flag is painted at full resolution here.
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal) override
    {
        QPixmap pm(size);
        // A new pixmap has undefined content, and the flag leaves its corners and any space
        // outside 3:2 unpainted.
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        paint(&p, QRect(QPoint(0, 0), size), mode, state);
        return pm;
    }

    QIconEngine* clone() const override { return new TFlagIconEngine(FLocaleId); }
    QString key() const override { return QStringLiteral("VekIOFlag"); }
    bool isNull() override { return !HasFlag(FLocaleId); }

private:
    int FLocaleId;
};
} // namespace

QList<int> FlagLocaleIds()
{
    // Each id here needs its own case in PaintFlag. Without one, HasFlag would accept it, but only
    // the outline would be drawn.
    return {1028, 1031, 1033, 1036, 1049, 2052, 2070, 3082};
}

bool HasFlag(int localeId)
{
    return FlagLocaleIds().contains(localeId);
}

QIcon FlagIcon(int localeId)
{
    if (!HasFlag(localeId))
        return QIcon();
    // QIcon takes ownership of the engine.
    return QIcon(new TFlagIconEngine(localeId));
}

// Returns false and draws nothing for an unknown id or a rect under 2 pixels in either direction.
// Otherwise the caller's painter settings are restored before it returns.
bool PaintFlag(QPainter& p, const QRectF& rect, int localeId)
{
    if (!HasFlag(localeId) || rect.width() < 2 || rect.height() < 2)
        return false;
    // 3:2, centred in the rect.
    qreal w = rect.width();
    qreal h = w * 2.0 / 3.0;
    // Starts from the full width and falls back to the height. A 24 x 24 rect gives 24 x 16; a 30
    // x 10 rect would need a height of 20, so it becomes 15 x 10.
    if (h > rect.height()) {
        h = rect.height();
        w = h * 1.5;
    }
    const QRectF r(rect.center().x() - w / 2, rect.center().y() - h / 2, w, h);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    const qreal round = qMax<qreal>(0.5, h * 0.08);
    clip.addRoundedRect(r, round, round);
    p.setClipPath(clip);
    switch (localeId) {
    case 1028: PaintTaiwan(p, r); break;
    case 1031:
        HorizontalBands(
            p, r, {{1 / 3.0, Qt::black}, {1 / 3.0, QColor(0xDD, 0x00, 0x00)}, {1 / 3.0, QColor(0xFF, 0xCE, 0x00)}});
        break;
    case 1033: PaintUsa(p, r); break;
    case 1036:
        VerticalBands(p, r,
                      {{1 / 3.0, QColor(0x00, 0x55, 0xA4)}, {1 / 3.0, Qt::white}, {1 / 3.0, QColor(0xEF, 0x41, 0x35)}});
        break;
    case 1049:
        HorizontalBands(
            p, r, {{1 / 3.0, Qt::white}, {1 / 3.0, QColor(0x00, 0x39, 0xA6)}, {1 / 3.0, QColor(0xD5, 0x2B, 0x1E)}});
        break;
    case 2052: PaintChina(p, r); break;
    case 2070: PaintPortugal(p, r); break;
    case 3082: PaintSpain(p, r); break;
    default: break;
    }
    // The clip has to go first, or its edge would eat into the outline.
    p.setClipping(false);
    // Thin outline so that white bands stand out on a white menu.
    p.setPen(QPen(QColor(0, 0, 0, 70), 1.0));
    p.setBrush(Qt::NoBrush);
    // Moved inwards by half the pen's width, so the line stays within the flag's rectangle.
    p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), round, round);
    p.restore();
    return true;
}
