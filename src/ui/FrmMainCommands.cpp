// The main window's handlers: each forwards to the device core under the same name,
// or does the little window work of its own (log pane, page switch, web page).
#include "ui/FrmMain.h"

#include "app/Settings.h"
#include "device/DeviceCore.h"
#include "link/ProcessValues.h"
#include "log/RichEditCtrl.h"
#include "model/GridModel.h"
#include "ui/DxToggleSwitch.h"
#include "ui/FrmFwUp.h"
#include "ui/FrmMainDeviceBar.h"
#include "ui/FrmMainIoPage.h"
#include "ui/FrmMainLogPane.h"
#include "ui/FrmMainParamPage.h"
#include "ui/FrmMainToolbar.h"
#include "ui/LargeButton.h"
#include "ui/LogPaneWidget.h"
#include "ui/RawConsole.h"
#include "ui/VerticalGrid.h"
#include "util/FormatText.h"
#include "util/Ipv4Text.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QUrl>

void TFrmMain::ConnectSignals()
{
    const TFrmMainActions& a = FActions;
    connect(a.ActionUseTcp, &QAction::triggered, this, &TFrmMain::ActionUseTcpExecute);
    connect(a.ActionUseUart, &QAction::triggered, this, &TFrmMain::ActionUseUartExecute);
    connect(a.ActionUartOpen, &QAction::triggered, this, &TFrmMain::ActionUartOpenExecute);
    connect(a.ActionUartClose, &QAction::triggered, this, &TFrmMain::ActionUartCloseExecute);
    connect(a.ActionUartSearch, &QAction::triggered, this, [this] { FCore->ActionUartSearchExecute(); });
    connect(a.ActionUartStop, &QAction::triggered, this, [this] { FCore->ActionUartStopExecute(); });
    connect(a.ActionShowLog, &QAction::triggered, this, &TFrmMain::ActionShowLogExecute);
    connect(a.ActionHideLog, &QAction::triggered, this, &TFrmMain::ActionHideLogExecute);
    connect(a.actionTab1, &QAction::triggered, this, &TFrmMain::actionTab1Execute);
    connect(a.actionTab2, &QAction::triggered, this, &TFrmMain::actionTab2Execute);

    TFrmMainToolbar* t = FToolbar;
    connect(t->dxBarLargeButton3, &QToolButton::clicked, this, &TFrmMain::dxBarLargeButton3Click);
    connect(t->dxBarLargeButtonQuery, &QToolButton::clicked, this, &TFrmMain::dxBarLargeButtonQueryClick);
    connect(t->dxBarLargeButtonFwUp, &QToolButton::clicked, this,
            [this] { RunSerialFirmwareUpgrade(this, FCore->MyComm(), [this] { ActionUartCloseExecute(); }); });
    connect(t->dxBarLargeButtonEthFwUp, &QToolButton::clicked, this, &TFrmMain::dxBarLargeButtonEthFwUpClick);
    connect(t->dxBarComboCommName, &TDropDownCombo::AboutToDropDown, this, &TFrmMain::dxBarComboCommNameDropDown);
    connect(t, &TFrmMainToolbar::LanguageChosen, this, &TFrmMain::LanguageMenuItemClick);

    TFrmMainDeviceBar* d = FDeviceBar;
    connect(d->cxTextEditUart, &QLineEdit::textChanged, this,
            [this](const QString& text) { FCore->cxTextEditUartPropertiesChange(text); });
    connect(d->cxLookupUartSearch, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index >= 0)
            FCore->cxLookupUartSearchPropertiesChange(FDeviceBar->cxLookupUartSearch->itemData(index).toString());
    });
    connect(d, &TFrmMainDeviceBar::LookupKeyPressed, this,
            [this](QChar key) { FCore->cxLookupUartSearchKeyPress(key); });
    // The core connects to the box's text: only an IPv4 address gets there, read as decimal.
    connect(d->cxLookupUDPSearch, &QComboBox::editTextChanged, this,
            [this](const QString& text) { FCore->SetNetLookupText(NormalIpv4Text(text)); });
    connect(d->cxLookupUDPSearch->lineEdit(), &QLineEdit::editingFinished, this,
            &TFrmMain::cxLookupUDPSearchPropertiesChange);
    connect(d->cxLookupUDPSearch, &QComboBox::activated, this, &TFrmMain::cxLookupUDPSearchPropertiesChange);
    connect(d->dxBarEditTcpSPort, &QLineEdit::textChanged, this, &TFrmMain::dxBarEditTcpSPortChange);
    connect(d->cxBtnWebpage, &QPushButton::clicked, this, &TFrmMain::cxBtnWebpageClick);
    connect(a.ActionSearch, &QAction::triggered, this, &TFrmMain::ActionSearchExecute);
    connect(d->dxBarButton1, &QAction::triggered, this, &TFrmMain::dxBarButton1Click);

    TFrmMainParamPage* p = FParamPage;
    connect(p->cxVerticalGridParams, &TVerticalGrid::EditValueChanged, this,
            [this](const QString& rowName, int editor, const QString& text) { FCore->EditRow(rowName, editor, text); });
    connect(p->cxButtonRestart, &QPushButton::clicked, this, [this] { FCore->cxButtonRestartClick(); });
    connect(p->cxButtonReset, &QPushButton::clicked, this, [this] { FCore->cxButtonResetClick(); });
    connect(p->cxButtonRestore, &QPushButton::clicked, this, [this] { FCore->cxButtonRestoreClick(); });
    connect(p->cxButtonSet, &QPushButton::clicked, this, [this] { FCore->cxButtonSetClick(); });
    connect(p->cxButtonTiming, &QPushButton::clicked, this, [this] { FCore->cxButtonTimingClick(); });
    connect(p->cxButtonModbus, &QPushButton::clicked, this,
            [this] { FCore->cxButtonModbusClick(FHooks.AskModbusAddress); });

    // A read that ends in time-outs says so: the bar alone would just vanish.
    connect(FCore.get(), &TDeviceCore::FullReadFailed, this, [this](int unanswered, int requests) {
        WarnLog(OwnResStr(TOwnRes::resWarnReadFailed).arg(unanswered).arg(requests));
    });

    connect(FIoPage, &TFrmMainIoPage::SwitchMouseDown, this, &TFrmMain::AbToggleSwitch1MouseDown);
    // The switch flips its own picture after the handler; the core's state stands.
    connect(FIoPage, &TFrmMainIoPage::SwitchFlipped, this, [this] { FIoPage->ShowSwitches(FCore->Io()); });
    connect(FIoPage->dxToggleSwitch1, &QAbstractButton::clicked, this, &TFrmMain::dxToggleSwitch1Click);

    TRawConsole* c = FLogPane->RawConsole;
    connect(c->cxButtonSendHex, &QPushButton::clicked, this, &TFrmMain::cxButtonSendHexClick);
    connect(c->cxButtonSendAddCRC, &QPushButton::clicked, this, &TFrmMain::cxButtonSendAddCRCClick);
    connect(c->cxButton1, &QPushButton::clicked, this, &TFrmMain::cxButton1Click);
    connect(c->cxButton5, &QPushButton::clicked, this, &TFrmMain::cxButton5Click);
}

// ---- Connection --------------------------------------------------------------------------

void TFrmMain::ActionUseTcpExecute()
{
    FActions.ActionUseTcp->setChecked(true);
    FCore->ActionUseTcpExecute();
    ApplySearchParams();
}

void TFrmMain::ActionUseUartExecute()
{
    FActions.ActionUseUart->setChecked(true);
    FCore->ActionUseUartExecute();
}

void TFrmMain::ActionUartOpenExecute()
{
    const TFrmMainToolbar* t = FToolbar;
    FCore->ActionUartOpenExecute(t->dxBarComboCommName->currentText().trimmed(), t->dxBarComboBaud->currentText(),
                                 t->dxBarComboParity->currentText(), t->dxBarComboByteSize->currentText(),
                                 t->dxBarComboStopBits->currentText());
}

void TFrmMain::ActionUartCloseExecute()
{
    FCore->ActionUartCloseExecute();
}

void TFrmMain::dxBarComboCommNameDropDown()
{
    FToolbar->RefillPortNames();
}

void TFrmMain::dxBarEditTcpSPortChange()
{
    FCore->dxBarEditTcpSPortChange(FDeviceBar->dxBarEditTcpSPort->text());
}

bool TFrmMain::CheckConnection()
{
    return FCore->CheckConnection();
}

void TFrmMain::WarnLog(const QString& text)
{
    FCore->WarnLog(text);
}

void TFrmMain::AddLog(const QString& AsText)
{
    FLogPane->cxRichEditLog->AppendLine(AsText, TLogColour::WindowText, 9, false);
    FLogPane->cxRichEditLog->ScrollToEndQueued();
}

void TFrmMain::AddLog(const QString& sFormat, const QVariantList& Args)
{
    if (const auto text = FormatText(sFormat, Args))
        AddLog(*text);
}

void TFrmMain::CloseSearchAndReadWrite()
{
    FCore->CloseSearchAndReadWrite();
}

std::optional<int> TFrmMain::NetDeviceId(const QString& ip) const
{
    if (const auto found = FoundDeviceId(ip))
        return found;
    if (!ParseIpv4Text(ip))
        return std::nullopt;
    // A module typed by hand answers at the chosen address, 1 when none is chosen,
    // whether Enter was pressed or not: the network mode has no address box, and 0
    // is the broadcast address, which every module behind a gateway takes.
    const int id = G().GDevId;
    return (id >= 1 && id <= 253) ? id : 1;
}

void TFrmMain::cxLookupUDPSearchPropertiesChange()
{
    // Read as decimal: "10.0.0.010" is 10.0.0.10, never the octal 10.0.0.8.
    const QString text = NormalIpv4Text(FDeviceBar->cxLookupUDPSearch->currentText());
    if (text.isEmpty()) {
        // Modules are reached by their IPv4 address: other text is never resolved as a
        // host name.
        FCore->DropNetModule();
        return;
    }
    // A found module is used at the address it reported; an address typed by hand
    // that no module reported keeps the chosen device address (see NetDeviceId).
    UseNetModule(text, G().GNetPort, *NetDeviceId(text));
}

void TFrmMain::cxBtnWebpageClick()
{
    // Only a well-formed IPv4 address becomes a web address: nothing else reaches the
    // system's URL handler.
    const QString ip = NormalIpv4Text(G().GDevIp);
    if (ip.isEmpty())
        return;
    FHooks.OpenUrl(QUrl(QStringLiteral("http://") + ip));
}

// ---- Log pane and pages -------------------------------------------------------------------

void TFrmMain::ActionShowLogExecute()
{
    if (!FLogPane->isHidden()) {
        FALogWidth = FLogWidth; // the pane's fixed width
        FLogPane->hide();
        SetClientWidth(width() - FALogWidth);
    }
    SetButtonAction(FDeviceBar->cxButtonlog, FActions.ActionHideLog);
    Settings().Sys.SetSystemLogShow(1);
}

void TFrmMain::ActionHideLogExecute()
{
    if (FLogPane->isHidden()) {
        FLogPane->show();
        SetClientWidth(width() + FALogWidth);
    }
    SetButtonAction(FDeviceBar->cxButtonlog, FActions.ActionShowLog);
    Settings().Sys.SetSystemLogShow(0);
}

void TFrmMain::actionTab1Execute()
{
    cxPageControl1->setCurrentIndex(0);
    SetButtonAction(FDeviceBar->cxButtonchangepage, FActions.actionTab2);
}

void TFrmMain::actionTab2Execute()
{
    cxPageControl1->setCurrentIndex(1);
    SetButtonAction(FDeviceBar->cxButtonchangepage, FActions.actionTab1);
}

// ---- Commands -------------------------------------------------------------------------------

void TFrmMain::dxBarLargeButton3Click()
{
    // The new start must find no model: the settings are written before this copy ends.
    G().GSelectType = 0;
    Settings().SaveToFile(FPaths.CfgIniPath());
    FRestartRequested = true;
    close();
}

void TFrmMain::dxBarLargeButtonQueryClick()
{
    FCore->dxBarLargeButtonQueryClick();
}

void TFrmMain::AbToggleSwitch1MouseDown(int number)
{
    FCore->AbToggleSwitch1MouseDown(number);
}

void TFrmMain::dxToggleSwitch1Click()
{
    FCore->dxToggleSwitch1Click(FIoPage->dxToggleSwitch1->isChecked());
}

void TFrmMain::cxButtonSendHexClick()
{
    FCore->SendRawFrame(FLogPane->RawConsole->cxRichEditSend->toPlainText(), false);
}

void TFrmMain::cxButtonSendAddCRCClick()
{
    FCore->SendRawFrame(FLogPane->RawConsole->cxRichEditSend->toPlainText(), true);
}

void TFrmMain::cxButton1Click()
{
    WarnLog(TRawConsole::HelpText());
}

void TFrmMain::cxButton5Click()
{
    FLogPane->cxRichEditLog->Clear();
    FLogPane->RawConsole->cxRichEditSend->clear();
}
