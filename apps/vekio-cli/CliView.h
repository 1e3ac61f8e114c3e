#pragma once
#include "device/MainView.h"

#include <QList>
#include <QMap>
#include <QSet>
#include <QStringList>

// What vekio-cli keeps of what the device core shows: the labels, and the raw words
// of the replies whose display belongs to the report pane and the logic rows.
class TCliView : public TNullMainView {
public:
    struct TRegisters {
        quint16 start;
        QString kind; // "report" or "logic"
        QList<quint16> words;
    };

    const QMap<QString, QString>& Labels() const { return FLabels; }
    const QList<TRegisters>& Registers() const { return FRegisters; }
    bool Scanning() const { return FScanning; }
    // A grid row was read: its reply came and was shown, and no request of it failed.
    bool RowRead(const TGridRow& row) const { return FShown.contains(&row) && !FFailed.contains(&row); }
    // A request of the grid row `row` (a TDataBind's Row) was given up.
    void MarkFailed(const TGridRow* row)
    {
        if (row)
            FFailed.insert(row);
    }

    void RowValuesChanged(const TGridRow& row) override { FShown.insert(&row); }
    void SetLabel(const QString& name, const QString& text) override { FLabels[name] = text; }
    void SetSearchAction(bool scanning) override { FScanning = scanning; }
    void ShowReport(quint16 start, const QByteArray& data) override { Keep(start, QStringLiteral("report"), data); }
    void ShowReportDELTA(quint16 start, const QByteArray& data) override
    {
        Keep(start, QStringLiteral("report"), data);
    }
    void ShowLogicCmd(quint16 key, const TLogicCmdData& c) override
    {
        QByteArray data;
        for (int b : {int(c.input), int(c.output), int(c.action), int(c.condition), c.threshold >> 8,
                      c.threshold & 0xFF, c.reserved >> 8, c.reserved & 0xFF})
            data.append(char(b));
        Keep(key, QStringLiteral("logic"), data);
    }

private:
    void Keep(quint16 start, const QString& kind, const QByteArray& data);

    QMap<QString, QString> FLabels;
    QList<TRegisters> FRegisters;
    bool FScanning = false;
    QSet<const TGridRow*> FShown;
    QSet<const TGridRow*> FFailed;
};
