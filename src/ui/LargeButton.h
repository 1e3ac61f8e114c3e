#pragma once
#include <QToolButton>

// A toolbar button in the large style of the main window: an icon above a caption
// that wraps onto a second line when it is long, so translated captions fit without
// widening the toolbar. A button with a drop-down menu shows an arrow on its right
// edge (the arrow opens the menu when the button also carries an action).
class TLargeButton : public QToolButton {
    Q_OBJECT
public:
    static constexpr int IconSize = 28;
    static constexpr int MaxTextWidth = 96;

    explicit TLargeButton(QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    // The caption as drawn: one or two lines.
    QStringList CaptionLines() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void actionEvent(QActionEvent* event) override;
    bool event(QEvent* event) override;

private:
    int ArrowWidth() const;
};
