/*
 * Keeps the logic rows' list choices, texts and enabled flags in step with each other. A command
 * read from the module is found by its first register, translated by Show into list positions and
 * texts, and then run through the same ConditionChanged and LogicEnableClick steps as a user's
 * change. Lists and enabling rules depend on the model, so BuildLogicRows has to come first.
 */
#include "LogicRowsState.h"

#include "MainView.h"
#include "model/ModelCatalog.h"

using namespace LogicCodec;

void TLogicRowsState::BuildLogicRows(int model)
{
    FModel = model;
    FCount = HasLogic(model) ? RowCount : 0;
    FRows = {};
}

int TLogicRowsState::RowOfKey(quint16 key) const
{
    // Only a row's first register matches: 146 gives row 1, 147 gives -1.
    for (int i = 0; i < FCount; ++i)
        if (RowRegister(i) == key)
            return i;
    return -1;
}

quint8 TLogicRowsState::ConditionCode(int row) const
{
    const QVector<TLogicItem> c = Conditions(FModel);
    // Translates a list position into its code, with lcNone for no choice. The row itself is not
    // checked here, so callers must pass a valid one.
    const int i = FRows[row].condition;
    return i >= 0 && i < c.size() ? c[i].code : quint8(lcNone);
}

void TLogicRowsState::ConditionChanged(int row, int condition)
{
    if (row < 0 || row >= FCount)
        return;
    TRow& r = FRows[row];
    r.condition = condition >= 0 && condition < Conditions(FModel).size() ? condition : -1;
    // The old position would point into another condition's input list.
    r.input = -1;
    const quint8 code = ConditionCode(row);
    if (code == lcNone) {
        r.threshold = QStringLiteral("0");
        return; // the list stays as it was
    }
    r.inputs = Inputs(FModel, code);
    r.actionEnabled = ActionEnabled(code);
    r.thresholdEnabled = ThresholdEnabled(FModel, code);
}

void TLogicRowsState::LogicEnableClick(int row, bool checked)
{
    if (row < 0 || row >= FCount)
        return;
    TRow& r = FRows[row];
    r.enabled = checked;
    const quint8 code = ConditionCode(row);
    const bool follow = code == lcFollow || code == lcFollowInverse;
    r.listsEnabled = checked;
    r.actionEnabled = checked && !follow;
    // For other models, checking the box keeps the threshold state that ConditionChanged chose.
    if (!checked || ThresholdFollowsEnable(FModel))
        r.thresholdEnabled = checked && !follow;
}

void TLogicRowsState::ShowLogicCmd(quint16 key, const TLogicCmdData& d, const QLocale& locale)
{
    const int row = RowOfKey(key);
    if (row < 0)
        return;
    const TLogicShown s =
        Show(FModel, TLogicCmd{d.input, d.output, d.action, d.condition, d.threshold, d.reserved}, locale);
    TRow& r = FRows[row];
    r.output = s.output;
    r.action = s.action;
    // The condition goes first because ConditionChanged clears the input and may reset the
    // threshold to "0". LogicEnableClick runs last, as it overrides the action's enabled state.
    if (s.condition)
        ConditionChanged(row, *s.condition);
    if (s.input)
        r.input = *s.input;
    if (s.threshold)
        r.threshold = *s.threshold;
    r.reserved = s.reserved;
    LogicEnableClick(row, s.enabled);
}

TLogicChoice TLogicRowsState::Choice(int row) const
{
    const TRow& r = FRows[row];
    return {r.condition, r.input, r.output, r.action, r.threshold, r.reserved};
}

int TLogicRowsState::SplitterHeight(int model, bool visible)
{
    // Without the report pane below it the splitter holds the logic panel alone.
    if (!ModelCatalog::InfoOf(model).reportPane)
        return visible ? 192 : 1;
    // The logic panel accounts for the difference, 305 - 113 = 192, the same height it has alone.
    return visible ? 305 : 113;
}
