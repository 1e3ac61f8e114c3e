#pragma once
#include "ui/AbInstrument.h"

// A 120° needle meter: signal name on top, the scale (5 steps, 2 sub-steps) on an
// arc, the value text under it. Beyond its range the needle pins at the end and
// the value text turns red. Current meter by default; SetScale(Voltage()) for volts.
class TAb120Meter : public TAbInstrument {
    Q_OBJECT
public:
    explicit TAb120Meter(QWidget* parent = nullptr);

    QColor NeedlePenColor() const { return FNeedlePen; }
    void SetNeedlePenColor(const QColor& color);
    QColor NeedleBrushColor() const { return FNeedleBrush; }
    void SetNeedleBrushColor(const QColor& color);
    QColor CenterBrushColor() const { return FCenterBrush; }
    void SetCenterBrushColor(const QColor& color);
    QColor CenterPenColor() const { return FCenterPen; }
    void SetCenterPenColor(const QColor& color);

    QSize sizeHint() const override { return {200, 160}; }
    QSize minimumSizeHint() const override { return {110, 90}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor FNeedlePen;
    QColor FNeedleBrush;
    QColor FCenterBrush;
    QColor FCenterPen;
};
