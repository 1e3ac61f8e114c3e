#pragma once
#include "ui/AbInstrument.h"

// A bar thermometer: signal name on top, a glass tube with a bulb and a scale of
// 6 steps with 5 sub-steps beside it, the value text under it. Beyond the range the
// bar pins at the end and the value text turns red.
class TAbThermometer : public TAbInstrument {
    Q_OBJECT
public:
    explicit TAbThermometer(QWidget* parent = nullptr);

    QColor BarColor() const { return FBarColor; }
    void SetBarColor(const QColor& color);
    QColor BarFontColor() const { return FBarFontColor; } // the value text
    void SetBarFontColor(const QColor& color);

    QSize sizeHint() const override { return {110, 220}; }
    QSize minimumSizeHint() const override { return {70, 120}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor FBarColor;
    QColor FBarFontColor;
};
