// What the device core shows, put on the main window's controls.
#include "ui/FrmMain.h"

#include "app/ResourceStrings.h"
#include "device/DeviceCore.h"
#include "link/ProcessValues.h"
#include "model/GridModel.h"
#include "model/ModelCatalog.h"
#include "ui/DxToggleSwitch.h"
#include "ui/FrmMainDeviceBar.h"
#include "ui/FrmMainIoPage.h"
#include "ui/FrmMainLogPane.h"
#include "ui/FrmMainParamPage.h"
#include "ui/FrmMainReportPane.h"
#include "ui/FrmMainToolbar.h"
#include "ui/LargeButton.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QToolButton>

void TFrmMain::RowValuesChanged(const TGridRow& row)
{
    FParamPage->ShowRow(row);
}

// The text counts for the date label alone. For other names the IO page reads FCore->Io(), so the
// core has to store a new value before it calls here.
void TFrmMain::SetLabel(const QString& name, const QString& text)
{
    // The labels are the pages' own, not found by name: a logic row has a label of
    // the software version label's name. The IO page puts its captions (those of the
    // language now active) before the values the core keeps.
    if (name == FParamPage->cxLabelDateTime->objectName())
        FParamPage->cxLabelDateTime->setText(text);
    else
        FIoPage->ShowInfo(FCore->Io());
}

void TFrmMain::SetProgress(int percent)
{
    // QProgressBar ignores a value outside its range, so an unclamped 120 would leave the bar at
    // its former position instead of showing it full.
    FLogPane->cxProgressBar1->setValue(qBound(0, percent, 100));
}

void TFrmMain::SetProgressVisible(bool visible)
{
    QProgressBar* bar = FLogPane->cxProgressBar1;
    // The bar goes back to 0 just on the change from hidden to shown; a repeated call with true
    // during a run keeps the progress reached.
    if (visible && !bar->isVisible())
        bar->setValue(0);
    bar->setVisible(visible);
}

void TFrmMain::SetTcpPortBox(quint16 port)
{
    FDeviceBar->dxBarEditTcpSPort->setText(QString::number(port));
}

void TFrmMain::ShowWebpageButton()
{
    FDeviceBar->cxBtnWebpage->show();
}

void TFrmMain::IoPanelChanged(TIoPanelState::TPart part)
{
    // The part says which group of controls to renew, while the values come from the core's state,
    // which must be up to date by then.
    const TIoPanelState& io = FCore->Io();
    switch (part) {
    case TIoPanelState::pLeds: FIoPage->ShowLeds(io); break;
    case TIoPanelState::pSwitches: FIoPage->ShowSwitches(io); break;
    case TIoPanelState::pMeters: FIoPage->ShowMeters(io); break;
    case TIoPanelState::pThermometers: FIoPage->ShowThermometers(io); break;
    }
}

void TFrmMain::SetAutoRefresh(bool on)
{
    FIoPage->dxToggleSwitch1->setChecked(on);
}

void TFrmMain::ScanListChanged()
{
    FDeviceBar->ShowScanList(FCore->ClientDataSet1().Records());
}

void TFrmMain::SetDeviceCount(const QString& count)
{
    FDeviceBar->cxLabel7->setText(count);
}

void TFrmMain::SetSearchAction(bool scanning)
{
    // The button offers the next step, not the present state: stop while a scan runs, search
    // otherwise.
    SetButtonAction(FDeviceBar->dxBarButtonUartSearch, scanning ? FActions.ActionUartStop : FActions.ActionUartSearch);
}

void TFrmMain::ShowAddressLookup(bool lookup)
{
    FDeviceBar->cxLookupUartSearch->setVisible(lookup);
    FDeviceBar->cxTextEditUart->setVisible(!lookup);
}

void TFrmMain::SetAddressText(const QString& text)
{
    // Blocked so that a text set by the program does not raise the signals of a text typed by the
    // user.
    const QSignalBlocker block(FDeviceBar->cxTextEditUart);
    FDeviceBar->cxTextEditUart->setText(text);
    if (FDeviceBar->cxTextEditUart->isVisible())
        FDeviceBar->cxTextEditUart->setFocus();
}

void TFrmMain::ClearAddressBoxes()
{
    // The three blockers last until the end of the method and so cover each change below.
    const QSignalBlocker a(FDeviceBar->cxTextEditUart);
    const QSignalBlocker b(FDeviceBar->cxLookupUartSearch);
    const QSignalBlocker c(FDeviceBar->cxLookupUDPSearch);
    FDeviceBar->cxTextEditUart->clear();
    FDeviceBar->cxLookupUartSearch->setCurrentIndex(-1);
    // With no entry selected the lookup shows its placeholder, where ConnectionModeChanged may
    // have put an address; without this line that address would stay in view.
    FDeviceBar->cxLookupUartSearch->setPlaceholderText(QString());
    FDeviceBar->cxLookupUDPSearch->setEditText(QString());
    // The emptied UDP box is blocked and cannot announce its change, so the core gets the empty
    // text directly.
    FCore->SetNetLookupText(QString());
}

void TFrmMain::SetSerialPortOpen(bool open)
{
    FToolbar->SetUartSwitchAction(open ? FActions.ActionUartClose : FActions.ActionUartOpen);
}

void TFrmMain::SetNetConnected(bool connected)
{
    FNetConnected = connected;
    QLabel* state = FDeviceBar->cxLabelNetState;
    state->setText(OwnResStr(connected ? TOwnRes::resCptNetConnected : TOwnRes::resCptNetClosed));
    state->setStyleSheet(connected ? QStringLiteral("color: #1b7f1b;") : QStringLiteral("color: #c00000;"));
}

void TFrmMain::ConnectionModeChanged(bool serial)
{
    const TModelInfo* info = ModelCatalog::Find(G().GSelectType);
    // A model that is not found counts as one without Ethernet upgrade. The flag decides which
    // upgrade button the branches below touch: with it the Ethernet one, shown in network mode and
    // hidden in serial mode; without it the ordinary one, the other way round. The button not
    // concerned keeps its state.
    const bool ethUpgrade = info && info->ethFirmwareUpgrade;
    FActions.ActionUartSearch->setEnabled(serial);
    FActions.ActionSearch->setEnabled(!serial);
    FDeviceBar->cxLabel2->setVisible(serial);
    FDeviceBar->dxBarButtonUartSearch->setVisible(serial);
    FDeviceBar->cxLookupUDPSearch->setVisible(!serial);
    FDeviceBar->cxButtonUDPSearch->setVisible(!serial);
    FDeviceBar->cxLabelNetState->setVisible(!serial);
    FToolbar->dxBarLargeButtonUartSwitch->setVisible(serial);
    if (serial) {
        // The lookup shows the chosen address until a scan fills it.
        QComboBox* lookup = FDeviceBar->cxLookupUartSearch;
        const QSignalBlocker block(lookup);
        // An address missing from the list gives -1, and the placeholder then stands in for it:
        // address 7 with an empty list shows "7". Address 0 counts as none and leaves the
        // placeholder empty.
        const int at = lookup->findData(G().GDevId);
        lookup->setCurrentIndex(at);
        lookup->setPlaceholderText(G().GDevId ? QString::number(G().GDevId) : QString());
        FDeviceBar->cxTextEditUart->hide();
        lookup->show();
        if (ethUpgrade)
            FToolbar->dxBarLargeButtonEthFwUp->hide();
        else
            FToolbar->dxBarLargeButtonFwUp->show();
    } else {
        // Both address controls are hidden because ShowAddressLookup may have left either of them
        // visible.
        FDeviceBar->cxLookupUartSearch->hide();
        FDeviceBar->cxTextEditUart->hide();
        if (ethUpgrade)
            FToolbar->dxBarLargeButtonEthFwUp->show();
        else
            FToolbar->dxBarLargeButtonFwUp->hide();
    }
}

// The report pane and the logic-command rows: the core keeps what they show.
void TFrmMain::ShowReport(quint16 start, const QByteArray& data)
{
    // The core takes in the data first, since the refresh shows what the core holds; the reverse
    // order would show the previous values.
    FCore->ShowReport(start, data);
    FParamPage->cxGroupBoxReportParam->Refresh();
}
void TFrmMain::ShowReportDELTA(quint16 start, const QByteArray& data)
{
    // A separate entry into the core, but the same group box as ShowReport, so both kinds of
    // report share one pane.
    FCore->ShowReportDELTA(start, data);
    FParamPage->cxGroupBoxReportParam->Refresh();
}
void TFrmMain::ShowLogicCmd(quint16 key, const TLogicCmdData& cmd)
{
    // Same order as for the reports, with the condition group box as the one to refresh.
    FCore->ShowLogicCmd(key, cmd);
    FParamPage->cxGroupBoxCondition->Refresh();
}
