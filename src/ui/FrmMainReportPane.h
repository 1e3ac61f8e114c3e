#pragma once
#include "device/WriteOutcome.h"

#include <QGroupBox>
#include <QList>
#include <functional>

class QCheckBox;
class QLabel;
class QScrollArea;
class TDeviceCore;
class TFrameLogicCmd;
class TReportPanel;

// The frame of the active-report pane "主动上报参数" (lower pane of RzSplitter1 on
// the parameter page): one row per enable box (DO, DI, temperature, analog channels
// 1..4 as voltage or current) with the panel of its settings under it. The layout
// of a model shows the rows it has; a hidden row takes no room. The controls
// forward to the device core's report operations and show its report state.
class TFrmMainReportPane : public QGroupBox {
    Q_OBJECT
public:
    explicit TFrmMainReportPane(QWidget* parent = nullptr);

    QScrollArea* ScrollBox() const { return FScroll; }

    // Wires the controls to `core`; `notANumber` shows the conversion error of a text.
    void Bind(TDeviceCore* core, std::function<void(const QString& text)> notANumber);
    // Shows the core's report state.
    void Refresh();

private:
    void AddRow(const char* boxName, const char* checkName, const QString& caption, const char* panelName,
                int channel = -1, bool isCurrent = false);
    void Wire(TReportPanel* panel);
    // The texts of every number box into the core's report state.
    void TakeTexts();
    void Done(const TWriteOutcome& outcome);

    QScrollArea* FScroll;
    QWidget* FBody;
    TDeviceCore* FCore = nullptr;
    std::function<void(const QString&)> FNotANumber;
    QList<QCheckBox*> FChecks;
    QList<TReportPanel*> FPanels;
};

// The frame of the logic-command panel "条件指令" (upper pane of RzSplitter1): its
// header of column captions above the scroll box the command rows go into.
class TFrmMainLogicPane : public QGroupBox {
    Q_OBJECT
public:
    explicit TFrmMainLogicPane(QWidget* parent = nullptr);
    QScrollArea* ScrollBox() const { return FScroll; }

    // BuildLogicRows: one TFrameLogicCmd per row of the core's logic state.
    void BuildLogicRows(TDeviceCore* core, std::function<void(const QString& text)> notANumber);
    void Refresh();
    // The item texts in the active language.
    void Retranslate();

private:
    // Gives the header's captions and the rows' controls the same column widths:
    // wide enough for every control's value and every caption's longest word.
    void AlignColumns();

    QScrollArea* FHeaderArea;
    QList<QLabel*> FHeaderLabels;
    QWidget* FHeaderSetColumn;
    QScrollArea* FScroll;
    QList<TFrameLogicCmd*> FRows;
};
