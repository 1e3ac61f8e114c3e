#pragma once
#include "device/LogicRowsState.h"

#include <QFrame>
#include <QVector>
#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TDeviceCore;

// One logic-command row (34 high, as wide as its columns): enable box, condition, input, output, action,
// threshold, reserved and its "设置" button. It shows the core's row state and
// forwards its events to the core.
class TFrameLogicCmd : public QFrame {
    Q_OBJECT
public:
    TFrameLogicCmd(int index, TDeviceCore* core, std::function<void(const QString&)> notANumber,
                   QWidget* parent = nullptr);

    QLabel* cxLabel1;
    QComboBox* cxComboBoxOutputAction;
    QComboBox* cxComboBoxCondition;
    QLineEdit* cxTextEditThreshold;
    QLineEdit* cxTextEditReserved;
    QPushButton* cxButtonLogic;
    QComboBox* cxComboBoxOutput;
    QComboBox* cxComboBoxInput;
    QCheckBox* cxCheckBoxEnable;

    void Refresh();
    void Retranslate();

    // The row's columns, in order: enable box, condition, input, output, action,
    // threshold, reserved, Set. The header of the panel uses the same ones.
    static constexpr int ColumnCount = 8;
    static constexpr int ColumnMargin = 4;
    static constexpr int ColumnSpacing = 4;
    // The width each control needs to show its whole value in the current language
    // and font (a threshold like -100.00, the reserved word 65535, the longest item).
    QVector<int> NeededColumnWidths() const;
    // Gives the controls these widths (one per column).
    void SetColumnWidths(const QVector<int>& widths);
    // The row's choices and texts as they stand into the core's row state.
    void Take();

private:
    TLogicRowsState::TRow& Row();
    QList<QWidget*> Columns() const;

    const int FIndex;
    TDeviceCore* FCore;
    std::function<void(const QString&)> FNotANumber;
};
