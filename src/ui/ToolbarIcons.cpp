/*
 * Draws the button symbols as vector shapes and wraps them in QIcon objects. ToolbarIcon creates
 * an icon around an engine that holds nothing but the chosen symbol. When Qt asks for a picture,
 * the engine calls PaintIcon with the target rectangle, either on the given painter or on a fresh
 * transparent pixmap. No picture is kept between calls, so each size is drawn anew and not scaled
 * from another one.
 */
#include "ui/ToolbarIcons.h"

#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

const QColor kAccent(0x1F, 0x6F, 0xB5);
const QColor kWarm(0xE0, 0x8A, 0x1E);
const QColor kGreen(0x2E, 0x9E, 0x4F);
const QColor kRed(0xC8, 0x3C, 0x32);

// Draws on a 32 x 32 design grid scaled to the target rectangle.
void PaintIcon(QPainter& p, const QRectF& target, TToolbarIcon which, bool disabled)
{
    // Paired with the restore at the end: the caller's painter gets its transform, pen, brush and
    // font back. A case must therefore leave by break, not by return.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(target.topLeft());
    // Pen widths scale too: a pen of 2 is 4 pixels wide on a 64 pixel target. The axes scale
    // separately, so a target that is not square stretches the symbol.
    p.scale(target.width() / 32.0, target.height() / 32.0);
    // Colours have to pass through here to follow the disabled state, where one grey replaces them
    // all.
    auto tone = [disabled](QColor c) { return disabled ? QColor(0xA8, 0xAC, 0xB2) : c; };
    const QPen line(tone(kAccent), 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    const QBrush light(tone(QColor(0xE3, 0xEE, 0xF9)));
    // Starting pen and brush for every symbol; a case changes them only where it differs.
    p.setPen(line);
    p.setBrush(light);

    switch (which) {
    case TToolbarIcon::Product:
        p.drawRoundedRect(QRectF(5, 7, 22, 19), 2.5, 2.5);
        p.setBrush(tone(kAccent));
        for (int i = 0; i < 4; ++i)
            p.drawRect(QRectF(8 + i * 4.6, 4, 2.4, 3));
        p.setBrush(Qt::NoBrush);
        p.drawLine(QPointF(9, 14), QPointF(23, 14));
        p.setPen(QPen(tone(kGreen), 3, Qt::SolidLine, Qt::RoundCap));
        // A point drawn with a round cap 3 wide comes out as a round dot.
        p.drawPoint(QPointF(10, 20));
        p.setPen(QPen(tone(kWarm), 3, Qt::SolidLine, Qt::RoundCap));
        p.drawPoint(QPointF(15, 20));
        break;
    case TToolbarIcon::Network: {
        const QPointF a(16, 7), b(7, 24), c(25, 24);
        p.drawLine(a, b);
        p.drawLine(a, c);
        p.drawLine(b, c);
        // The nodes come after the lines and cover their ends.
        p.setBrush(tone(kAccent));
        for (const QPointF& pt : {a, b, c})
            p.drawEllipse(pt, 4, 4);
        break;
    }
    case TToolbarIcon::Serial: {
        QPainterPath shell;
        shell.moveTo(4, 9);
        shell.lineTo(28, 9);
        shell.lineTo(25, 23);
        shell.lineTo(7, 23);
        shell.closeSubpath();
        p.drawPath(shell);
        p.setBrush(tone(kAccent));
        p.setPen(Qt::NoPen);
        // Five pins from x = 8.5 to 23.5, then four set between them from 10.4 to 21.65, which
        // makes nine.
        for (int i = 0; i < 5; ++i)
            p.drawEllipse(QPointF(8.5 + i * 3.75, 13.5), 1.3, 1.3);
        for (int i = 0; i < 4; ++i)
            p.drawEllipse(QPointF(10.4 + i * 3.75, 18.5), 1.3, 1.3);
        break;
    }
    case TToolbarIcon::PortOpen:
    case TToolbarIcon::PortClosed: {
        const bool open = which == TToolbarIcon::PortOpen;
        // Socket on the right, plug on the left; connected when open.
        p.drawRoundedRect(QRectF(19, 8, 9, 16), 2, 2);
        // x is the front edge of the plug. Open: the body spans 10 to 19 and touches the socket,
        // with the prongs reaching inside to 23. Closed: the body spans 3 to 12 and the prongs end
        // at 16, which leaves a gap of 3 before the socket at 19.
        const qreal x = open ? 19 : 12;
        p.setBrush(tone(open ? kGreen : kRed));
        p.setPen(QPen(tone(open ? kGreen : kRed), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawRoundedRect(QRectF(x - 9, 11, 9, 10), 2, 2);
        p.drawLine(QPointF(x - 9, 16), QPointF(2, 16));
        p.drawLine(QPointF(x, 13), QPointF(x + 4, 13));
        p.drawLine(QPointF(x, 19), QPointF(x + 4, 19));
        break;
    }
    case TToolbarIcon::ReadParams:
        p.drawRoundedRect(QRectF(4, 5, 18, 22), 2, 2);
        for (int i = 0; i < 4; ++i)
            p.drawLine(QPointF(8, 10 + i * 4.5), QPointF(18, 10 + i * 4.5));
        p.setPen(QPen(tone(kGreen), 2.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        // The arrow points left, and its tip at x = 19 lies inside the page, whose edge is at 22.
        p.drawLine(QPointF(29, 16), QPointF(19, 16));
        p.drawLine(QPointF(23, 12), QPointF(19, 16));
        p.drawLine(QPointF(23, 20), QPointF(19, 16));
        break;
    // Both symbols share the chip body and differ only in the mark drawn inside it.
    case TToolbarIcon::FirmwareUp:
    case TToolbarIcon::EthFirmware: {
        p.drawRect(QRectF(8, 8, 16, 16));
        for (int i = 0; i < 3; ++i) {
            // Offsets 11, 16 and 21 serve both axes, so the three pins on each side are centred on
            // the middle of the chip at 16.
            const qreal o = 11 + i * 5;
            p.drawLine(QPointF(o, 4), QPointF(o, 8));
            p.drawLine(QPointF(o, 24), QPointF(o, 28));
            p.drawLine(QPointF(4, o), QPointF(8, o));
            p.drawLine(QPointF(24, o), QPointF(28, o));
        }
        if (which == TToolbarIcon::FirmwareUp) {
            p.setPen(QPen(tone(kWarm), 2.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            // y grows downwards, so the line from 21 to 11 runs up to the tip.
            p.drawLine(QPointF(16, 21), QPointF(16, 11));
            p.drawLine(QPointF(12, 15), QPointF(16, 11));
            p.drawLine(QPointF(20, 15), QPointF(16, 11));
        } else {
            p.setPen(QPen(tone(kWarm), 1.8, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
            p.setBrush(Qt::NoBrush);
            // A box with a narrower step at its bottom edge, from x = 14 to 18.
            QPainterPath jack;
            jack.moveTo(11.5, 20.5);
            jack.lineTo(11.5, 13);
            jack.lineTo(20.5, 13);
            jack.lineTo(20.5, 20.5);
            jack.lineTo(18, 20.5);
            jack.lineTo(18, 22);
            jack.lineTo(14, 22);
            jack.lineTo(14, 20.5);
            jack.closeSubpath();
            p.drawPath(jack);
        }
        break;
    }
    case TToolbarIcon::Language:
        p.drawEllipse(QPointF(16, 16), 12, 12);
        p.setBrush(Qt::NoBrush);
        // The narrow ellipse with the full height reads as the meridians of the globe.
        p.drawEllipse(QPointF(16, 16), 5, 12);
        p.drawLine(QPointF(4, 16), QPointF(28, 16));
        p.drawLine(QPointF(6, 10), QPointF(26, 10));
        p.drawLine(QPointF(6, 22), QPointF(26, 22));
        break;
    case TToolbarIcon::Search:
        p.drawEllipse(QPointF(13, 13), 8, 8);
        p.setPen(QPen(tone(kAccent), 3.2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(19, 19), QPointF(27, 27));
        break;
    case TToolbarIcon::Log:
        p.drawRoundedRect(QRectF(6, 4, 20, 24), 2, 2);
        for (int i = 0; i < 4; ++i) {
            p.setPen(QPen(tone(i == 2 ? kRed : (i == 1 ? kGreen : kAccent)), 2, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(10, 10 + i * 4.5), QPointF(i % 2 ? 18 : 22, 10 + i * 4.5));
        }
        break;
    case TToolbarIcon::SwitchPage:
        p.drawRoundedRect(QRectF(10, 4, 17, 20), 2, 2);
        // The front page needs an opaque fill of its own to hide the part of the back page it
        // overlaps.
        p.setBrush(tone(Qt::white));
        p.drawRoundedRect(QRectF(5, 9, 17, 20), 2, 2);
        p.drawLine(QPointF(9, 16), QPointF(18, 16));
        p.drawLine(QPointF(9, 21), QPointF(16, 21));
        break;
    case TToolbarIcon::Webpage:
        p.drawRoundedRect(QRectF(3, 6, 26, 20), 2, 2);
        p.drawLine(QPointF(3, 11), QPointF(29, 11));
        p.setBrush(tone(kAccent));
        p.drawEllipse(QPointF(6.5, 8.5), 0.8, 0.8);
        p.drawEllipse(QPointF(9.5, 8.5), 0.8, 0.8);
        break;
    case TToolbarIcon::Help: {
        p.drawEllipse(QPointF(16, 16), 12, 12);
        QFont f;
        // A size in pixels counts in grid units here and scales with the painter; a size in points
        // would also depend on the resolution of the device.
        f.setPixelSize(17);
        f.setBold(true);
        p.setFont(f);
        p.drawText(QRectF(4, 4, 24, 24), Qt::AlignCenter, QStringLiteral("?"));
        break;
    }
    }
    p.restore();
}

// Holds only the symbol, so copies are cheap and share nothing.
class TToolbarIconEngine : public QIconEngine {
public:
    explicit TToolbarIconEngine(TToolbarIcon which) : FWhich(which) {}
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override
    {
        PaintIcon(*painter, rect, FWhich, mode == QIcon::Disabled);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        QPixmap pm(size);
        // A new pixmap has undefined content; the fill gives the symbol a clear background.
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        paint(&p, QRect(QPoint(), size), mode, state);
        return pm;
    }
    // QIcon asks for a clone when a shared icon has to be detached; the new engine belongs to the
    // caller.
    QIconEngine* clone() const override { return new TToolbarIconEngine(FWhich); }

private:
    TToolbarIcon FWhich;
};

} // namespace

QIcon ToolbarIcon(TToolbarIcon which)
{
    // The icon takes ownership of the engine and deletes it.
    return QIcon(new TToolbarIconEngine(which));
}
