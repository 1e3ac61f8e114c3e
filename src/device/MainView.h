#pragma once
#include "IoPanelState.h"

#include <QByteArray>
#include <QString>

class TGridRow;

// One logic command as read from the module (four registers).
struct TLogicCmdData {
    quint8 input = 0;     // input code
    quint8 output = 0;    // output number, 0-based
    quint8 action = 0;    // output action code
    quint8 condition = 0; // condition code
    quint16 threshold = 0;
    quint16 reserved = 0;
};

// Everything the device core shows. The GUI implements it on its widgets (controls
// named by their objectName); the CLI records and prints; tests record. The core
// calls these on the thread of its event loop.
class IMainView {
public:
    virtual ~IMainView() = default;

    // The editor values of a grid row changed (read back, or emptied by an error).
    virtual void RowValuesChanged(const TGridRow& row) = 0;
    // A label of the module information bar: cxLabel1, cxLabel3, cxLabel6,
    // cxLabel24, cxLabelDateTime.
    virtual void SetLabel(const QString& name, const QString& text) = 0;
    // cxProgressBar1.
    virtual void SetProgress(int percent) = 0;
    virtual void SetProgressVisible(bool visible) = 0;
    // The TCP port box dxBarEditTcpSPort shows the module's port.
    virtual void SetTcpPortBox(quint16 port) = 0;
    // The "内置网页" button cxBtnWebpage becomes visible.
    virtual void ShowWebpageButton() = 0;

    // IO panel: a part of TIoPanelState changed (LED, switch and its enabled
    // state, meter, thermometer); the view reads the state from the core.
    virtual void IoPanelChanged(TIoPanelState::TPart part) = 0;
    // The auto-refresh switch dxToggleSwitch1.
    virtual void SetAutoRefresh(bool on) = 0;

    // Serial scan: the list ClientDataSet1 changed; cxLabel7 shows `count`.
    virtual void ScanListChanged() = 0;
    virtual void SetDeviceCount(const QString& count) = 0;
    // The search button carries ActionUartStop ("停止") while scanning, else
    // ActionUartSearch ("搜索").
    virtual void SetSearchAction(bool scanning) = 0;
    // Address entry: the lookup box cxLookupUartSearch (true) or the text box
    // cxTextEditUart (false) is shown.
    virtual void ShowAddressLookup(bool lookup) = 0;
    // The address text box cxTextEditUart shows `text` (a digit typed into the
    // lookup box moves there).
    virtual void SetAddressText(const QString& text) = 0;
    // The address text box, the serial lookup box and the network lookup box are
    // emptied (after a Modbus address change).
    virtual void ClearAddressBoxes() = 0;

    // The serial switch button carries ActionUartClose (port open) or ActionUartOpen.
    virtual void SetSerialPortOpen(bool open) = 0;
    // The connection mode changed (GUseUart); the view shows the matching bar items.
    virtual void ConnectionModeChanged(bool serial) = 0;
    // The TCP connection to the module came up (true) or ended (false: closed by
    // the module, broken, or closed by us).
    virtual void SetNetConnected(bool connected) = 0;

    // Hand-offs to the report pane and the logic rows.
    virtual void ShowReport(quint16 start, const QByteArray& data) = 0;
    virtual void ShowReportDELTA(quint16 start, const QByteArray& data) = 0;
    virtual void ShowLogicCmd(quint16 key, const TLogicCmdData& cmd) = 0;
};

// A view that shows nothing: for headless users (the CLI, benchmarks) that care
// about a few of the calls and override just those.
class TNullMainView : public IMainView {
public:
    void RowValuesChanged(const TGridRow&) override {}
    void SetLabel(const QString&, const QString&) override {}
    void SetProgress(int) override {}
    void SetProgressVisible(bool) override {}
    void SetTcpPortBox(quint16) override {}
    void ShowWebpageButton() override {}
    void IoPanelChanged(TIoPanelState::TPart) override {}
    void SetAutoRefresh(bool) override {}
    void ScanListChanged() override {}
    void SetDeviceCount(const QString&) override {}
    void SetSearchAction(bool) override {}
    void ShowAddressLookup(bool) override {}
    void SetAddressText(const QString&) override {}
    void ClearAddressBoxes() override {}
    void SetSerialPortOpen(bool) override {}
    void SetNetConnected(bool) override {}
    void ConnectionModeChanged(bool) override {}
    void ShowReport(quint16, const QByteArray&) override {}
    void ShowReportDELTA(quint16, const QByteArray&) override {}
    void ShowLogicCmd(quint16, const TLogicCmdData&) override {}
};
