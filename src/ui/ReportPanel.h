#pragma once
#include "device/ReportPaneState.h"

#include <QWidget>

class QButtonGroup;
class QLineEdit;
class QRadioButton;

// One settings panel of the report pane (pnlTemp, pnlE1, pnlV1, …): report type,
// change value, trigger, lowest and highest, each a row with its caption. The
// number boxes take digits and "." (the temperature range boxes also "-") and show
// their range as a hint.
class TReportPanel : public QWidget {
    Q_OBJECT
public:
    // `channel` 0 is the temperature panel; 1..4 an analog channel of one kind.
    TReportPanel(int channel, bool isCurrent, QWidget* parent = nullptr);

    const int channel;
    const bool isCurrent;
    QRadioButton *change, *range, *inside, *outside, *timed;
    QLineEdit *changeBox, *lowest, *highest;

    // Shows a panel's state (signals blocked).
    void Show(const TReportPaneState::TPanel& p);
    // The texts of the boxes into the state.
    void Take(TReportPaneState::TPanel& p) const;
    ReportCodec::TReportKind KindOf() const;

private:
    QButtonGroup* FType;
    QButtonGroup* FTrigger;
};
