/*
 * Draws a checkable button as a caption with a horizontal slide switch at its right edge. Clicks,
 * keyboard and the checked state are left to QAbstractButton; the code here supplies size and
 * painting. sizeHint and TrackRect share the track constants, so the space asked for and the space
 * drawn in must be changed together.
 */
#include "ui/DxToggleSwitch.h"

#include "ui/InstrumentColors.h"

#include <QPainter>
#include <QPainterPath>

namespace {
constexpr int kTrackWidth = 52;
constexpr int kTrackHeight = 22;
constexpr int kGap = 8;
} // namespace

TDxToggleSwitch::TDxToggleSwitch(QWidget* parent) : QAbstractButton(parent)
{
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    // Tab reaches the switch but a click doesn't give it focus, so the dotted frame doesn't appear
    // from clicking.
    setFocusPolicy(Qt::TabFocus);
}

void TDxToggleSwitch::SetStateTexts(const QString& on, const QString& off)
{
    FOnText = on;
    FOffText = off;
    // No new layout is needed, because the state texts are drawn inside a track of fixed width.
    update();
}

QSize TDxToggleSwitch::sizeHint() const
{
    const QFontMetrics fm = fontMetrics();
    const int textW = text().isEmpty() ? 0 : fm.horizontalAdvance(text()) + kGap;
    return {textW + kTrackWidth + 4, qMax(kTrackHeight + 4, fm.height() + 4)};
}

QRectF TDxToggleSwitch::TrackRect() const
{
    // The margin of 2 on the right holds the focus frame. A 100 x 26 widget gets a track from x =
    // 46 to 98 and y = 2 to 24.
    return QRectF(width() - kTrackWidth - 2, (height() - kTrackHeight) / 2.0, kTrackWidth, kTrackHeight);
}

void TDxToggleSwitch::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF track = TrackRect();
    if (!text().isEmpty()) {
        p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
        p.drawText(QRectF(0, 0, track.left() - kGap / 2.0, height()), Qt::AlignVCenter | Qt::AlignRight, text());
    }
    const bool on = isChecked();
    const QColor fill = !isEnabled() ? InstrumentColors::ScrollBarGray
                        : on         ? InstrumentColors::Lime
                                     : QColor(0xB9, 0xBE, 0xC5);
    p.setPen(QPen(fill.darker(125), 1));
    p.setBrush(fill);
    p.drawRoundedRect(track, track.height() / 2, track.height() / 2);

    const qreal d = track.height() - 4;
    // The 18 wide knob stays 2 inside the track. With the track at 46..98 it starts at 78 when on
    // and at 48 when off.
    const QRectF knob(on ? track.right() - 2 - d : track.left() + 2, track.top() + 2, d, d);
    p.setBrush(Qt::white);
    p.setPen(QPen(QColor(0, 0, 0, 60), 1));
    p.drawEllipse(knob);

    QFont f = font();
    f.setBold(true);
    p.setFont(f);
    p.setPen(on ? QColor(Qt::white) : QColor(0x4A, 0x4F, 0x57));
    // Both cases leave a text box 28 wide on the side the knob has left.
    const QRectF free = on ? QRectF(track.left() + 4, track.top(), knob.left() - track.left() - 4, track.height())
                           : QRectF(knob.right(), track.top(), track.right() - knob.right() - 4, track.height());
    p.drawText(free, Qt::AlignCenter, StateText());

    if (hasFocus()) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(palette().color(QPalette::Highlight), 1, Qt::DotLine));
        p.drawRoundedRect(track.adjusted(-2, -2, 2, 2), track.height() / 2 + 2, track.height() / 2 + 2);
    }
}
