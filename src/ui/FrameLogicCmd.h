#pragma once
#include "device/LogicRowsState.h"

#include <QFrame>
#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TDeviceCore;

// One logic-command row (670 × 34): enable box, condition, input, output, action,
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

private:
    void Take();
    TLogicRowsState::TRow& Row();

    const int FIndex;
    TDeviceCore* FCore;
    std::function<void(const QString&)> FNotANumber;
};
