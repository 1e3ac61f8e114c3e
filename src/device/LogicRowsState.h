#pragma once
#include "codec/LogicCodec.h"

#include <QString>
#include <QVector>
#include <array>

struct TLogicCmdData;

// The eight logic rows as the window shows them: list choices, texts and which
// controls are enabled. Headless, shared by the window and the CLI.
class TLogicRowsState {
public:
    struct TRow {
        bool enabled = false; // cxCheckBoxEnable
        int condition = -1, input = -1, output = -1, action = -1;
        QString threshold, reserved;
        QVector<LogicCodec::TLogicItem> inputs; // the input list's items
        bool listsEnabled = false;              // condition, input and output lists
        bool actionEnabled = false;             // cxComboBoxOutputAction
        bool thresholdEnabled = false;          // cxTextEditThreshold
    };

    // BuildLogicRows: eight unchecked rows with the model's lists; none for a model
    // without logic commands.
    void BuildLogicRows(int model);
    int Model() const { return FModel; }
    int Count() const { return FCount; }
    TRow& Row(int i) { return FRows[i]; }
    const TRow& Row(int i) const { return FRows[i]; }
    // The row of a first register (142 + 4 × index), -1 for none.
    int RowOfKey(quint16 key) const;
    quint8 ConditionCode(int row) const;

    // cxComboBoxConditionPropertiesChange: the input list follows the condition.
    void ConditionChanged(int row, int condition);
    // LogicEnableClick, after the box changed.
    void LogicEnableClick(int row, bool checked);
    // ShowLogicCmd: a command read from the module, its threshold written in `locale`.
    void ShowLogicCmd(quint16 key, const TLogicCmdData& data, const QLocale& locale = QLocale::c());
    LogicCodec::TLogicChoice Choice(int row) const;

    // Height of the splitter RzSplitter1 with the panel "条件指令" shown or hidden.
    static int SplitterHeight(int model, bool visible);

private:
    int FModel = 0;
    int FCount = 0;
    std::array<TRow, LogicCodec::RowCount> FRows;
};
