/*
 * Holds the state that analog instruments draw from and does no painting itself. The setters store
 * a value and request a repaint, and a derived class reads it back through the getters when it
 * paints. ShownText and ValueTextColor combine the value state with the scale's own text and
 * overflow test.
 */
#include "ui/AbInstrument.h"

#include "ui/InstrumentColors.h"

TAbInstrument::TAbInstrument(const TInstrumentScale& scale, QWidget* parent)
    : QWidget(parent), FScale(scale), FRaw(scale.RawMin), FCaptionColor(InstrumentColors::WindowText),
      FScaleColor(Qt::black), FScaleFontColor(InstrumentColors::WindowText)
{
}

void TAbInstrument::SetScale(const TInstrumentScale& scale)
{
    FScale = scale;
    update();
}

void TAbInstrument::SetSignalName(const QString& name)
{
    FSignalName = name;
    update();
}

void TAbInstrument::SetRaw(int raw)
{
    // FRaw starts at the scale's RawMin, so a first reading equal to that emits no RawChanged.
    if (raw == FRaw)
        return;
    FRaw = raw;
    update();
    Q_EMIT RawChanged(raw);
}

void TAbInstrument::SetCaptionColor(const QColor& color)
{
    FCaptionColor = color;
    update();
}

void TAbInstrument::SetScaleColor(const QColor& color)
{
    FScaleColor = color;
    update();
}

void TAbInstrument::SetScaleFontColor(const QColor& color)
{
    FScaleFontColor = color;
    update();
}

void TAbInstrument::SetValueState(TValueState state)
{
    if (state == FValueState)
        return;
    FValueState = state;
    update();
}

QString TAbInstrument::ShownText() const
{
    return FValueState == vsUnknown ? QStringLiteral("—") : ValueText();
}

QColor TAbInstrument::ValueTextColor(const QColor& normal) const
{
    switch (FValueState) {
    case vsUnknown: return normal;
    case vsStale: return InstrumentColors::MedGray;
    case vsLive: break;
    }
    // Reached only for a live value.
    return IsOverflow() ? QColor(0xD0, 0x1C, 0x1C) : normal;
}
