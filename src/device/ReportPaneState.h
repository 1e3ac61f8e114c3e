#pragma once
#include "codec/ReportCodec.h"

#include <QByteArray>
#include <QString>
#include <array>

struct TProcessValues;

// What the report pane's controls show and which of them are enabled, kept headless
// so that the window and the CLI read the same thing. The number boxes hold the
// texts the user typed (or the module's values after a read).
class TReportPaneState {
public:
    // One panel: the temperature panel, or one kind (current or voltage) of an
    // analog channel.
    struct TPanel {
        bool enable = false; // its enable box (CheckBoxEnableTemp, CheckBoxEnableE1, …)
        quint16 type = 0;    // 0 none selected, rtChange, rtRange
        quint16 trigger = 0; // tmNone, tmInside, tmOutside, tmTimed
        QString change, lowest, highest;
        bool typeEnabled = true;   // both type buttons
        bool changeEnabled = true; // the change box
        bool rangeEnabled = true;  // both trigger buttons, lowest and highest
    };

    // The design state: nothing ticked or selected, empty boxes, all enabled.
    void Reset(int model);
    int Model() const { return FModel; }
    // The model sets its reports per channel (the DELTA-CX layout).
    bool Delta() const;

    bool doEnable = false; // CheckBoxEnableDo
    bool diEnable = false; // CheckBoxEnableDI
    TPanel temp;
    // Channels 1..4 at index 0..3.
    std::array<TPanel, 4> current, voltage;

    TPanel& Panel(int channel, bool isCurrent) { return isCurrent ? current[channel - 1] : voltage[channel - 1]; }
    const TPanel& Panel(int channel, bool isCurrent) const
    {
        return isCurrent ? current[channel - 1] : voltage[channel - 1];
    }
    // The kind channel n shows: current when its current flag is set. On the
    // single-enable models both channels take channel 1's kind.
    bool ChannelIsCurrent(const TProcessValues& g, int channel) const;
    static ReportCodec::TReportKind KindOf(bool isCurrent)
    {
        return isCurrent ? ReportCodec::rkCurrent : ReportCodec::rkVoltage;
    }

    // Enabling rules.
    void UpdateTempReportFields(bool change);
    void UpdateAIReportFields(const TProcessValues& g, int channel, bool change, bool isCurrent);
    // An enable box was ticked or cleared by the user: the controls of its own panel follow.
    void SetPanelControlsEnabled(TPanel& panel, bool on);

    // Read-back of the module's registers (`data[0]` is the high byte of the first),
    // the numbers written in `locale`.
    void ShowReport(const TProcessValues& g, quint16 reg, const QByteArray& data, const QLocale& locale = QLocale::c());
    void ShowReportDELTA(const TProcessValues& g, quint16 reg, const QByteArray& data,
                         const QLocale& locale = QLocale::c());

private:
    void ApplyRange(TPanel& panel, ReportCodec::TReportKind kind, const QByteArray& data, const QLocale& locale);
    void FollowEnables(const TProcessValues& g);

    int FModel = 0;
};
