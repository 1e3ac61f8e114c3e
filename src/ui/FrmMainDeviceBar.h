#pragma once
#include "device/ScanList.h"

#include <QFrame>

class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QToolButton;
struct TFrmMainActions;

// The bar above the page control: the device address (text box or the lookup of
// the serial scan) with the serial search button in serial mode, the network lookup
// box with the search button and its settings drop-down in network mode, the count
// of found devices, the web-page button, and on the right the log and page buttons.
class TFrmMainDeviceBar : public QFrame {
    Q_OBJECT
public:
    TFrmMainDeviceBar(const TFrmMainActions& actions, QWidget* parent = nullptr);

    QLabel* cxLabel2;                   // "设备ID"
    QLineEdit* cxTextEditUart;          // the address typed by hand
    QComboBox* cxLookupUartSearch;      // the scan results: DevID (shown in the box) and DevName
    QToolButton* dxBarButtonUartSearch; // ActionUartSearch or ActionUartStop
    QComboBox* cxLookupUDPSearch;       // network mode: the module's IP
    QToolButton* cxButtonUDPSearch;     // ActionSearch with the search settings
    QLabel* cxLabelNetState;            // network mode: whether the module is connected
    QMenu* dxBarPopupMenuSearch;
    QLabel* dxBarSeparatorSetUdpParam;
    QLineEdit* dxBarEditSearchWord;
    QLineEdit* dxBarEditSearchPort;
    QLineEdit* dxBarEditTcpSPort;    // "TCPS端口"
    QAction* dxBarButton1;           // " 清空搜索记录"
    QLabel* cxLabelSearchCount;      // "搜索到的设备数："
    QLabel* cxLabel7;                // the count
    QPushButton* cxBtnWebpage;       // "内置网页"
    QToolButton* cxButtonTrend;      // to the trend page and back
    QToolButton* cxButtonlog;        // ActionShowLog or ActionHideLog
    QToolButton* cxButtonchangepage; // actionTab2 or actionTab1

    // Whether a key typed into the TCP port box is taken: digits, Backspace, Enter,
    // Ctrl+V and Ctrl+X (and Delete, Ctrl+A, Ctrl+C, keys without a character).
    static bool TcpPortKeyAllowed(const QString& keyText);
    // Fills the scan list's drop-down (one row per record), nothing chosen.
    void ShowScanList(const QList<TScanList::Record>& records);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

Q_SIGNALS:
    // A key typed into the serial lookup box (it moves to the text box).
    void LookupKeyPressed(QChar key);
};
