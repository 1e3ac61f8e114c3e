#pragma once
#include <QWidget>

class QCheckBox;
class QFrame;
class QGroupBox;
class QLabel;
class QPushButton;
class QSplitter;
class TFrmMainLogicPane;
class TFrmMainReportPane;
class TGridModel;
class TGridRow;
class TVerticalGrid;
struct TLayout;

// The parameter page "参数配置": the command buttons, the vertical parameter grid
// built from the grid catalogue, and under it (splitter cxSplitter2) RzSplitter1
// with the logic-command panel above the active-report pane.
class TFrmMainParamPage : public QWidget {
    Q_OBJECT
public:
    explicit TFrmMainParamPage(QWidget* parent = nullptr);

    QGroupBox* cxGroupBoxGridParam; // "参数区"
    QFrame* RzToolbarParams;
    QPushButton* cxButtonRestart;   // "重   启"
    QPushButton* cxButtonReset;     // "恢复出厂" (OMEGAX)
    QWidget* RzSpacerReset;         // its spacer
    QPushButton* cxButtonRestore;   // "恢复默认设置"
    QPushButton* cxButtonSet;       // "设为默认" (never shown)
    QPushButton* cxButtonModbus;    // "修改modbus地址" (never shown)
    QPushButton* cxButtonTiming;    // "校   时"
    QLabel* cxLabelDateTime;        // the module clock
    QPushButton* cxButtonSaveConfig; // "保存配置…"
    QPushButton* cxButtonLoadConfig; // "载入配置…"
    QCheckBox* cxCheckBoxCondition; // "条件指令"
    TVerticalGrid* cxVerticalGridParams;
    QSplitter* cxSplitter2;
    QSplitter* RzSplitter1;
    TFrmMainLogicPane* cxGroupBoxCondition;
    TFrmMainReportPane* cxGroupBoxReportParam;

    // Rows and categories of the grid as the model's grid says (visibility and values).
    void ShowGrid(const TGridModel& grid);
    void ShowRow(const TGridRow& row);
    // The splitter part of the layout: which pane of RzSplitter1 shows and its height.
    void ApplySplitterLayout(const TLayout& layout);
    int SplitterHeight() const { return FSplitterHeight; }

    // Shows or hides the logic-command panel with the check box.
    void cxCheckBoxConditionClick();
    void SetModel(int model) { FModel = model; }

private:
    void SetSplitterHeight(int height);

    int FSplitterHeight = 113;
    int FModel = 0;
};
