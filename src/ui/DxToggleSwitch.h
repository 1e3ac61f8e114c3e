#pragma once
#include <QAbstractButton>

// The auto-refresh switch of the IO page: its caption ("自动刷新") beside a
// horizontal slide switch that shows a state text ("开" when on, "关" when off).
// A click toggles it and emits clicked(); setChecked() from code emits nothing but
// toggled().
class TDxToggleSwitch : public QAbstractButton {
    Q_OBJECT
public:
    explicit TDxToggleSwitch(QWidget* parent = nullptr);

    QString StateOnText() const { return FOnText; }
    QString StateOffText() const { return FOffText; }
    void SetStateTexts(const QString& on, const QString& off);
    QString StateText() const { return isChecked() ? FOnText : FOffText; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }

private:
    QRectF TrackRect() const;

    QString FOnText = QStringLiteral("开");
    QString FOffText = QStringLiteral("关");
};
