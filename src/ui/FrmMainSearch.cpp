// The main window's network search: the search button with its settings, the
// found-device lookup and its count, and picking a module from it.
#include "ui/FrmMain.h"

#include "device/DeviceCore.h"
#include "discovery/UdpTrx.h"
#include "link/ProcessValues.h"
#include "ui/FrmMainDeviceBar.h"
#include "ui/FrmMainLogPane.h"
#include "ui/LogPaneWidget.h"
#include "util/DelayMs.h"

#include <QAction>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QStandardItemModel>
#include <QTreeView>

namespace {

// The table's fields hold up to 20 characters: longer texts from a module are cut.
constexpr int FieldChars = 20;
constexpr int SearchWaitMs = 500;
enum { colDevIP, colDevName, colDevMAC, colDevID, colCount };

} // namespace

void TFrmMain::CreateSearch()
{
    FUdpTrx = new TUdpTrx(nullptr, this);
    FUdpTrx->CreatLogCtrl(FLogPane->cxRichEditLog);
    FUdpTrx->RegisterOnNewDev([this](TDevice* dev) { NewDevFound(dev); });

    FFoundDevs = new QStandardItemModel(0, colCount, this);
    FFoundDevs->setHorizontalHeaderLabels(
        {QStringLiteral("DevIP"), QStringLiteral("DevName"), QStringLiteral("DevMAC"), QStringLiteral("DevID")});
    QComboBox* lookup = FDeviceBar->cxLookupUDPSearch;
    auto* list = new QTreeView(lookup);
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);
    list->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    list->header()->setStretchLastSection(true);
    list->setMinimumWidth(520);
    lookup->setModel(FFoundDevs);
    lookup->setView(list);
    lookup->setModelColumn(colDevIP);
}

void TFrmMain::ApplySearchParams()
{
    TrUdpTrxParam param;
    param._sSearchWord = FDeviceBar->dxBarEditSearchWord->text();
    bool ok = false;
    const uint port = FDeviceBar->dxBarEditSearchPort->text().trimmed().toUInt(&ok);
    param._iSearchPort = ok && port >= 1 && port <= 65535 ? quint16(port) : TUdpTrx::DefaultSearchPort;
    param._iBindPort = param._iSearchPort;
    FUdpTrx->SetTrxParam(&param);
}

void TFrmMain::ClearFoundDevices()
{
    FFoundDevs->removeRows(0, FFoundDevs->rowCount());
    FUdpTrx->Devices().Clear();
    {
        const QSignalBlocker block(FDeviceBar->cxLookupUDPSearch);
        FDeviceBar->cxLookupUDPSearch->setCurrentIndex(-1);
        FDeviceBar->cxLookupUDPSearch->setEditText(QString());
    }
    FCore->SetNetLookupText(QString());
    FDeviceBar->cxLabel7->setText(QStringLiteral("0"));
    G().GDevId = 0;
}

void TFrmMain::ActionSearchExecute()
{
    ClearFoundDevices();
    FActions.ActionSearch->setEnabled(false);
    FUdpTrx->Search();
    // Answers coming in meanwhile are listed at once; later ones are still added.
    DelayMs(SearchWaitMs);
    // Not when the user went back to the serial line during the wait.
    FActions.ActionSearch->setEnabled(!FCore->OnSerialLine());
}

void TFrmMain::dxBarButton1Click()
{
    ClearFoundDevices();
}

void TFrmMain::NewDevFound(TDevice* dev)
{
    QList<QStandardItem*> row;
    for (const QString& field : {dev->DsIp, dev->DsName, dev->DsMac, dev->DsVer}) {
        auto* item = new QStandardItem(field.left(FieldChars)); // plain text, never markup
        item->setEditable(false);
        row << item;
    }
    QComboBox* lookup = FDeviceBar->cxLookupUDPSearch;
    const int index = lookup->currentIndex();
    const QString text = lookup->currentText();
    {
        // A new row must not pick itself: only the user picks a module.
        const QSignalBlocker block(lookup);
        FFoundDevs->appendRow(row);
        if (lookup->currentIndex() != index) {
            lookup->setCurrentIndex(index);
            lookup->setEditText(text);
        }
    }
    G().GMacText = dev->DsMac;
    FDeviceBar->cxLabel7->setText(QString::number(FFoundDevs->rowCount()));
}

std::optional<int> TFrmMain::FoundDeviceId(const QString& ip) const
{
    // A reported address no Modbus frame can carry is no device address.
    if (const TDevice* dev = FUdpTrx->Devices().GetDevByIp(ip.trimmed()))
        return dev->ModbusAddress();
    return std::nullopt;
}

void TFrmMain::UseNetModule(const QString& ip, quint16 port, int devId)
{
    FCore->UseNetModule(ip, port, devId);
    ShowWebpageButton();
}
