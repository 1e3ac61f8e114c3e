/*
 * Paints one bit of a status word as a coloured lamp with an optional caption below it. The
 * setters store a value and schedule a repaint; paintEvent then builds the whole picture from the
 * stored fields, asking IsLit for the bit. The setters for the word, the bit and the value state
 * return early when nothing changes, so setting the same reading again costs no repaint.
 */
#include "ui/AbLed.h"

#include "ui/InstrumentColors.h"
#include "ui/InstrumentPaint.h"

#include <QPainter>
#include <QRadialGradient>

TAbLed::TAbLed(QWidget* parent)
    : QWidget(parent), FLitColor(InstrumentColors::Lime), FUnlitColor(InstrumentColors::UnlitGray),
      FCaptionColor(InstrumentColors::WindowText)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

void TAbLed::SetStatusInt(int value)
{
    if (value == FStatusInt)
        return;
    FStatusInt = value;
    update();
}

void TAbLed::SetStatusBit(int bit)
{
    if (bit == FStatusBit)
        return;
    FStatusBit = bit;
    update();
}

bool TAbLed::IsLit() const
{
    return StatusBitSet(FStatusInt, FStatusBit);
}

void TAbLed::SetValueState(TValueState state)
{
    if (state == FValueState)
        return;
    FValueState = state;
    update();
}

void TAbLed::SetCaption(const QString& caption)
{
    FCaption = caption;
    // sizeHint depends on the caption's width, so the layout has to ask for it again.
    updateGeometry();
    update();
}

void TAbLed::SetLitColor(const QColor& color)
{
    FLitColor = color;
    update();
}

void TAbLed::SetUnlitColor(const QColor& color)
{
    FUnlitColor = color;
    update();
}

void TAbLed::SetCaptionColor(const QColor& color)
{
    FCaptionColor = color;
    update();
}

QSize TAbLed::sizeHint() const
{
    const QFontMetrics fm(font());
    // With a caption, paintEvent takes the text height + 2 off this height, which leaves 40 for
    // the lamp and, after the margin of 6, a diameter of 34.
    return {qMax(44, fm.horizontalAdvance(FCaption) + 8), 36 + fm.height() + 6};
}

QSize TAbLed::minimumSizeHint() const
{
    const QFontMetrics fm(font());
    return {24, 18 + fm.height()};
}

void TAbLed::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF area = rect();
    const QFontMetricsF fm(font());
    const qreal captionH = FCaption.isEmpty() ? 0 : fm.height() + 2;
    const QRectF lampArea(area.left(), area.top(), area.width(), area.height() - captionH);
    // The lamp keeps 3 pixels free on each side, and its diameter never drops below 6 however
    // small the widget gets.
    const qreal d = qMax<qreal>(6, qMin(lampArea.width(), lampArea.height()) - 6);
    const QRectF lamp(lampArea.center().x() - d / 2, lampArea.center().y() - d / 2, d, d);
    switch (FValueState) {
    case vsUnknown:
        PaintLamp(p, lamp, InstrumentColors::Unknown, false);
        p.setPen(InstrumentColors::MedGray);
        p.setFont(ScaledFont(font(), d * 0.5));
        p.drawText(lamp, Qt::AlignCenter, QStringLiteral("?"));
        break;
    case vsLive: PaintLamp(p, lamp, IsLit() ? FLitColor : FUnlitColor, IsLit()); break;
    // The last argument is false even when the bit is set, so here the state shows only in the
    // choice of the faded colour.
    case vsStale: PaintLamp(p, lamp, Faded(IsLit() ? FLitColor : FUnlitColor), false); break;
    }

    if (!FCaption.isEmpty()) {
        p.setPen(FCaptionColor);
        // The unknown case has switched the painter to the scaled "?" font, so the caption sets
        // the widget's font again.
        p.setFont(font());
        p.drawText(QRectF(area.left(), area.bottom() - captionH, area.width(), captionH),
                   Qt::AlignHCenter | Qt::AlignVCenter, FCaption);
    }
}
