/*
 * Stands in for the main window in device tests: an override draws nothing but stores its argument
 * or bumps a counter in a public field, which a test then reads directly. The device core calls it
 * through IMainView while a test feeds in replies. List fields keep call order and repeats, so a
 * test can prove that something was shown exactly once or in a given sequence. Nothing resets the
 * fields, so they add up over the life of the object.
 */
#pragma once
#include "device/MainView.h"
#include "model/GridModel.h"

#include <QHash>
#include <QList>
#include <QStringList>

// A main view that records what the device core shows, for assertions.
class TRecordingView : public IMainView {
public:
    struct Logic {
        quint16 key;
        TLogicCmdData cmd;
    };
    // Both report calls land in this one record type, so their relative order survives; delta
    // tells which of the two was used.
    struct Report {
        quint16 start;
        QByteArray data;
        bool delta;
    };

    QStringList changedRows;
    // Keeps just the last text for a name: a second SetLabel overwrites the first, so repeated
    // updates can't be counted here.
    QHash<QString, QString> labels;
    QList<int> progress;
    QList<bool> progressVisible;
    QList<quint16> tcpPortBox;
    int webpageShown = 0;
    QList<TIoPanelState::TPart> ioChanges;
    QList<bool> autoRefresh;
    int scanListChanges = 0;
    QStringList deviceCounts;
    QList<bool> searchActions;
    QList<bool> addressLookupShown;
    QStringList addressTexts;
    int addressBoxesCleared = 0;
    QList<bool> serialPortOpen;
    QList<bool> netConnected;
    QList<bool> modes;
    QList<Report> reports;
    QList<Logic> logic;

    // Stores the name rather than the row, so the record doesn't depend on the row living on.
    void RowValuesChanged(const TGridRow& row) override { changedRows.append(row.Name()); }
    void SetLabel(const QString& name, const QString& text) override { labels[name] = text; }
    void SetProgress(int percent) override { progress.append(percent); }
    void SetProgressVisible(bool visible) override { progressVisible.append(visible); }
    void SetTcpPortBox(quint16 port) override { tcpPortBox.append(port); }
    void ShowWebpageButton() override { ++webpageShown; }
    void IoPanelChanged(TIoPanelState::TPart part) override { ioChanges.append(part); }
    void SetAutoRefresh(bool on) override { autoRefresh.append(on); }
    void ScanListChanged() override { ++scanListChanges; }
    void SetDeviceCount(const QString& count) override { deviceCounts.append(count); }
    void SetSearchAction(bool scanning) override { searchActions.append(scanning); }
    void ShowAddressLookup(bool lookup) override { addressLookupShown.append(lookup); }
    void SetAddressText(const QString& text) override { addressTexts.append(text); }
    void ClearAddressBoxes() override { ++addressBoxesCleared; }
    void SetSerialPortOpen(bool open) override { serialPortOpen.append(open); }
    void SetNetConnected(bool connected) override { netConnected.append(connected); }
    void ConnectionModeChanged(bool serial) override { modes.append(serial); }
    void ShowReport(quint16 start, const QByteArray& data) override { reports.append({start, data, false}); }
    void ShowReportDELTA(quint16 start, const QByteArray& data) override { reports.append({start, data, true}); }
    void ShowLogicCmd(quint16 key, const TLogicCmdData& cmd) override { logic.append({key, cmd}); }
};
