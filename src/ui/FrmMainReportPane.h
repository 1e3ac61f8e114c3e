#pragma once
#include <QGroupBox>

class QCheckBox;
class QScrollArea;

// The frame of the active-report pane "主动上报参数" (lower pane of RzSplitter1 on
// the parameter page): one row per enable box (DO, DI, temperature, analog channels
// 1..4 as voltage or current) with the panel of its settings under it. The layout
// of a model shows the rows it has; a hidden row takes no room. The boxes are
// disabled until the pane's settings are wired to the module.
class TFrmMainReportPane : public QGroupBox {
    Q_OBJECT
public:
    explicit TFrmMainReportPane(QWidget* parent = nullptr);

    QScrollArea* ScrollBox() const { return FScroll; }

private:
    void AddRow(const char* boxName, const char* checkName, const QString& caption, const char* panelName);

    QScrollArea* FScroll;
    QWidget* FBody;
};

// The frame of the logic-command panel "条件指令" (upper pane of RzSplitter1): its
// header of column captions above the scroll box the command rows go into.
class TFrmMainLogicPane : public QGroupBox {
    Q_OBJECT
public:
    explicit TFrmMainLogicPane(QWidget* parent = nullptr);
    QScrollArea* ScrollBox() const { return FScroll; }

private:
    QScrollArea* FScroll;
};
