#pragma once
#include "ui/ValueState.h"

#include <QColor>
#include <QWidget>

// A vertical toggle switch (lime when on, grey when off, with the texts "on" and
// "off") and its caption ("DO-1") under it. Like the LED it shows one bit of a
// status word. A left click first emits MouseDown, so that a handler sees the state
// before the click (and may disable the switch while it sends a write), and then
// flips the switch's own displayed state. A disabled switch ignores clicks. An
// output never read shows a neutral track with the knob in the middle and "?"; a
// stale one its state, faded.
class TAbToggleSwitch : public QWidget {
    Q_OBJECT
public:
    explicit TAbToggleSwitch(QWidget* parent = nullptr);

    int StatusInt() const { return FStatusInt; }
    void SetStatusInt(int value);
    int StatusBit() const { return FStatusBit; }
    void SetStatusBit(int bit);
    bool IsOn() const;
    TValueState ValueState() const { return FValueState; }
    void SetValueState(TValueState state);

    // The output number (1..16) the switch stands for.
    int Tag() const { return FTag; }
    void SetTag(int tag) { FTag = tag; }

    QString Caption() const { return FCaption; }
    void SetCaption(const QString& caption);

    QColor FaceColor() const { return FFaceColor; }
    void SetFaceColor(const QColor& color);
    QColor HighlightColor() const { return FHighlightColor; }
    void SetHighlightColor(const QColor& color);
    QColor BevelColor() const { return FBevelColor; } // outer bevel pen
    void SetBevelColor(const QColor& color);
    QColor OnColor() const { return FOnColor; }
    void SetOnColor(const QColor& color);
    QColor OffColor() const { return FOffColor; }
    void SetOffColor(const QColor& color);
    QColor FontColor() const { return FFontColor; }
    void SetFontColor(const QColor& color);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    // Emitted on a left press of an enabled switch, before it flips.
    void MouseDown(TAbToggleSwitch* sender, Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPoint pos);
    // The displayed state changed by a click (not by SetStatusInt).
    void Flipped(bool on);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    int FStatusInt = 0;
    int FStatusBit = 0;
    int FTag = 0;
    TValueState FValueState = vsLive;
    QString FCaption;
    QColor FFaceColor;
    QColor FHighlightColor;
    QColor FBevelColor;
    QColor FOnColor;
    QColor FOffColor;
    QColor FFontColor;
};
