#pragma once
#include "ui/ValueState.h"

#include <QColor>
#include <QWidget>

// A round indicator LED with its caption ("DI-1") under it. It shows one bit of a
// status word: lit exactly when bit `StatusBit` of `StatusInt` is set. Clicks do nothing.
// An input never read shows a neutral lamp with "?"; a stale one its state, faded.
class TAbLed : public QWidget {
    Q_OBJECT
public:
    explicit TAbLed(QWidget* parent = nullptr);

    int StatusInt() const { return FStatusInt; }
    void SetStatusInt(int value);
    int StatusBit() const { return FStatusBit; }
    void SetStatusBit(int bit);
    bool IsLit() const;
    TValueState ValueState() const { return FValueState; }
    void SetValueState(TValueState state);

    QString Caption() const { return FCaption; }
    void SetCaption(const QString& caption);

    QColor LitColor() const { return FLitColor; }
    void SetLitColor(const QColor& color);
    QColor UnlitColor() const { return FUnlitColor; }
    void SetUnlitColor(const QColor& color);
    QColor CaptionColor() const { return FCaptionColor; }
    void SetCaptionColor(const QColor& color);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int FStatusInt = 0;
    int FStatusBit = 0;
    TValueState FValueState = vsLive;
    QString FCaption;
    QColor FLitColor;
    QColor FUnlitColor;
    QColor FCaptionColor;
};
