/*
 * Shows one bit of a status word as a vertical slide switch and lets a left click flip it. The
 * word has two sources: code sets it through SetStatusInt, and mousePressEvent inverts the chosen
 * bit locally without waiting for confirmation. A press emits MouseDown, flips the bit, and then
 * emits Flipped with the new state. paintEvent derives track, knob and texts from the stored
 * fields, with the value state taking precedence over the bit.
 */
#include "ui/AbToggleSwitch.h"

#include "ui/InstrumentColors.h"
#include "ui/InstrumentPaint.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

TAbToggleSwitch::TAbToggleSwitch(QWidget* parent)
    : QWidget(parent), FFaceColor(0xF4, 0xF5, 0xF7), FHighlightColor(Qt::white), FBevelColor(0x7C, 0x82, 0x8C),
      FOnColor(InstrumentColors::Lime), FOffColor(InstrumentColors::UnlitGray), FFontColor(InstrumentColors::WindowText)
{
    setCursor(Qt::PointingHandCursor);
}

void TAbToggleSwitch::SetStatusInt(int value)
{
    if (value == FStatusInt)
        return;
    FStatusInt = value;
    update();
}

void TAbToggleSwitch::SetStatusBit(int bit)
{
    if (bit == FStatusBit)
        return;
    FStatusBit = bit;
    update();
}

bool TAbToggleSwitch::IsOn() const
{
    return StatusBitSet(FStatusInt, FStatusBit);
}

void TAbToggleSwitch::SetValueState(TValueState state)
{
    if (state == FValueState)
        return;
    FValueState = state;
    update();
}

void TAbToggleSwitch::SetCaption(const QString& caption)
{
    FCaption = caption;
    // The caption's width enters sizeHint, so the layout must be told as well as the painter.
    updateGeometry();
    update();
}

void TAbToggleSwitch::SetFaceColor(const QColor& color)
{
    FFaceColor = color;
    update();
}

void TAbToggleSwitch::SetHighlightColor(const QColor& color)
{
    FHighlightColor = color;
    update();
}

void TAbToggleSwitch::SetBevelColor(const QColor& color)
{
    FBevelColor = color;
    update();
}

void TAbToggleSwitch::SetOnColor(const QColor& color)
{
    FOnColor = color;
    update();
}

void TAbToggleSwitch::SetOffColor(const QColor& color)
{
    FOffColor = color;
    update();
}

void TAbToggleSwitch::SetFontColor(const QColor& color)
{
    FFontColor = color;
    update();
}

QSize TAbToggleSwitch::sizeHint() const
{
    const QFontMetrics fm(font());
    // Once paintEvent has taken off the caption strip and its margins, this height leaves 64 for
    // the track, which is then about 29 wide.
    return {qMax(44, fm.horizontalAdvance(FCaption) + 8), 66 + fm.height() + 4};
}

QSize TAbToggleSwitch::minimumSizeHint() const
{
    const QFontMetrics fm(font());
    return {22, 36 + fm.height()};
}

// Acts on the press, not on the release. Qt's default double-click handler calls this method too,
// so a double click flips the switch twice.
void TAbToggleSwitch::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !isEnabled()) {
        // The base class ignores the event, which lets it travel on to the parent widget.
        QWidget::mousePressEvent(event);
        return;
    }
    event->accept();
    // The handler may delete or disable the switch; it flips all the same
    // (a write that fails is corrected by the next read).
    QPointer<TAbToggleSwitch> self(this);
    Q_EMIT MouseDown(this, event->button(), event->modifiers(), event->position().toPoint());
    // The signal handler may have destroyed the object, so no member may be touched before this
    // check.
    if (!self)
        return;
    // Worked out after the signal, so a word or bit that the handler has just set is the one that
    // flips. A bit outside 0..31 gives an empty mask and leaves the word as it is.
    const quint32 mask = (FStatusBit >= 0 && FStatusBit <= 31) ? (1u << FStatusBit) : 0u;
    // Only the chosen bit changes: word 5 with bit 1 has mask 2 and becomes 7, and a second click
    // brings back 5. The unsigned type lets bit 31 be handled like the others.
    FStatusInt = int(quint32(FStatusInt) ^ mask);
    update();
    // Comes last because this handler may delete the switch too; nothing here uses the object
    // afterwards.
    Q_EMIT Flipped(IsOn());
}

void TAbToggleSwitch::mouseReleaseEvent(QMouseEvent* event)
{
    // The press did the work; the release of that click is ours too.
    if (event->button() == Qt::LeftButton && isEnabled())
        event->accept();
    else
        QWidget::mouseReleaseEvent(event);
}

void TAbToggleSwitch::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF area = rect();
    const QFontMetricsF fm(font());
    const qreal captionH = FCaption.isEmpty() ? 0 : fm.height() + 2;
    const QRectF body(area.left(), area.top() + 2, area.width(), area.height() - captionH - 4);

    // Track: a vertical pill about 2.2 times as tall as it is wide.
    qreal h = qMin(body.height(), body.width() * 2.2);
    qreal w = h / 2.2;
    const QRectF track(body.center().x() - w / 2, body.center().y() - h / 2, w, h);
    const bool on = IsOn();
    const bool unknown = FValueState == vsUnknown;
    const bool stale = FValueState == vsStale;
    const qreal radius = w / 2;

    QPainterPath pill;
    pill.addRoundedRect(track, radius, radius);
    // The order matters: unknown hides the bit altogether, while stale still uses it to choose the
    // colour that is then faded.
    const QColor fill = unknown ? InstrumentColors::Unknown
                        : stale ? Faded(on ? FOnColor : FOffColor)
                        : on    ? FOnColor
                                : FOffColor;
    QLinearGradient trackGrad(track.topLeft(), track.topRight());
    trackGrad.setColorAt(0, fill.darker(112));
    trackGrad.setColorAt(0.5, fill);
    trackGrad.setColorAt(1, fill.darker(108));
    p.setBrush(trackGrad);
    p.setPen(QPen(FBevelColor, qMax<qreal>(1.0, w * 0.05)));
    p.drawPath(pill);

    // Knob: up when on, down when off, in the middle while the state is unknown.
    const qreal pad = qMax<qreal>(2.0, w * 0.1);
    const qreal kd = w - 2 * pad;
    // The knob keeps the same distance from the track's end in both positions. With w = 29.1 the
    // pad is 2.9 and the knob 23.3, which leaves about 38 of the 64 for the text.
    const qreal knobTop = unknown ? track.center().y() - kd / 2 : on ? track.top() + pad : track.bottom() - pad - kd;
    const QRectF knob(track.left() + pad, knobTop, kd, kd);
    QLinearGradient knobGrad(knob.topLeft(), knob.bottomLeft());
    knobGrad.setColorAt(0, FHighlightColor);
    knobGrad.setColorAt(1, FFaceColor.darker(108));
    p.setBrush(knobGrad);
    p.setPen(QPen(FBevelColor.darker(110), qMax<qreal>(0.8, w * 0.04)));
    p.drawEllipse(knob);
    QFont tf = font();
    // Pixel size ties the text to the track's width, not to the widget's font size; 7 is the floor
    // for narrow switches.
    tf.setPixelSize(qMax(7, qRound(w * 0.36)));
    tf.setBold(true);
    p.setFont(tf);
    if (unknown) {
        // Neither "on" nor "off": a question mark on the knob.
        p.setPen(InstrumentColors::MedGray);
        p.drawText(knob, Qt::AlignCenter, QStringLiteral("?"));
    } else {
        // Grip lines on the knob.
        p.setPen(QPen(FBevelColor.lighter(120), qMax<qreal>(0.8, w * 0.035), Qt::SolidLine, Qt::RoundCap));
        for (int i = -1; i <= 1; ++i) {
            const qreal y = knob.center().y() + i * kd * 0.14;
            p.drawLine(QPointF(knob.center().x() - kd * 0.2, y), QPointF(knob.center().x() + kd * 0.2, y));
        }
        // "on" / "off" in the free half of the track.
        p.setFont(tf);
        p.setPen(stale ? InstrumentColors::MedGray : FFontColor);
        // The text goes between the knob and the far end of the track: below the knob when on,
        // above it when off.
        const QRectF free = on ? QRectF(track.left(), knob.bottom(), w, track.bottom() - knob.bottom())
                               : QRectF(track.left(), track.top(), w, knob.top() - track.top());
        p.drawText(free, Qt::AlignCenter, on ? QStringLiteral("on") : QStringLiteral("off"));
    }

    if (!FCaption.isEmpty()) {
        // The state text left its bold font on the painter, so the caption goes back to the
        // widget's own.
        p.setFont(font());
        p.setPen(FFontColor);
        p.drawText(QRectF(area.left(), area.bottom() - captionH, area.width(), captionH), Qt::AlignCenter, FCaption);
    }
}
