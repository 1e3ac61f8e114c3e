#pragma once
#include "ui/InstrumentScale.h"
#include "ui/ValueState.h"

#include <QColor>
#include <QWidget>

// Common part of the analog instruments: a signal name, a linear scale, the raw
// input and the value text shown under the scale.
class TAbInstrument : public QWidget {
    Q_OBJECT
public:
    TAbInstrument(const TInstrumentScale& scale, QWidget* parent);

    const TInstrumentScale& Scale() const { return FScale; }
    void SetScale(const TInstrumentScale& scale);

    // The signal name, e.g. "电压1（V）".
    QString SignalName() const { return FSignalName; }
    void SetSignalName(const QString& name);

    int Raw() const { return FRaw; }
    void SetRaw(int raw);
    double ShownValue() const { return FScale.Shown(FRaw); }
    QString ValueText() const { return FScale.ValueText(FRaw); }
    bool IsOverflow() const { return FScale.IsOverflow(FRaw); }
    // Unknown: no needle or bar and "—" for the value; stale: the last value, faded.
    TValueState ValueState() const { return FValueState; }
    void SetValueState(TValueState state);
    // The text under the scale: the value text, or "—" while the value is unknown.
    QString ShownText() const;

    QColor CaptionColor() const { return FCaptionColor; }
    void SetCaptionColor(const QColor& color);
    QColor ScaleColor() const { return FScaleColor; }
    void SetScaleColor(const QColor& color);
    QColor ScaleFontColor() const { return FScaleFontColor; }
    void SetScaleFontColor(const QColor& color);

    // The colour of the value text: red while a live value is beyond the range,
    // grey while the value is stale.
    QColor ValueTextColor(const QColor& normal) const;

Q_SIGNALS:
    void RawChanged(int raw);

private:
    TInstrumentScale FScale;
    QString FSignalName;
    int FRaw = 0;
    TValueState FValueState = vsLive;
    QColor FCaptionColor;
    QColor FScaleColor;
    QColor FScaleFontColor;
};
