#pragma once
#include <QComboBox>
#include <QFrame>
#include <QList>

#include "app/LanguageSwitcher.h"

class QLabel;
class QMenu;
class TLargeButton;
struct TFrmMainActions;

// A combo box that says when its list is about to drop down (the port list is
// refilled then).
class TDropDownCombo : public QComboBox {
    Q_OBJECT
public:
    using QComboBox::QComboBox;
    void showPopup() override;
Q_SIGNALS:
    void AboutToDropDown();
};

// The main toolbar across the top of the main window, in its order: product
// selection, the two connection modes (one checked group), the serial switch with
// its drop-down of serial settings, "读取参数", the serial and the Ethernet firmware
// upgrade buttons and the language button with its menu.
class TFrmMainToolbar : public QFrame {
    Q_OBJECT
public:
    TFrmMainToolbar(const TFrmMainActions& actions, QWidget* parent = nullptr);

    TLargeButton* dxBarLargeButton3;          // "选择产品类型"
    TLargeButton* dxBarLargeButtonTcp;        // carries ActionUseTcp
    TLargeButton* dxBarLargeButtonUart;       // carries ActionUseUart
    TLargeButton* dxBarLargeButtonUartSwitch; // ActionUartOpen or ActionUartClose, drops down the settings
    TLargeButton* dxBarLargeButtonQuery;      // "读取参数"
    TLargeButton* dxBarLargeButtonFwUp;       // serial firmware upgrade
    TLargeButton* dxBarLargeButtonEthFwUp;    // Ethernet firmware upgrade
    TLargeButton* dxBarLargeButtonLang;       // "语言"
    QMenu* dxBarPopupMenuUart;
    QMenu* dxBarPopupMenuLang;
    QLabel* dxBarSeparatorSetUartParam;
    TDropDownCombo* dxBarComboCommName;
    QComboBox* dxBarComboBaud;
    QComboBox* dxBarComboParity;
    QComboBox* dxBarComboByteSize;
    QComboBox* dxBarComboStopBits;
    QComboBox* dxBarComboFC; // kept and stored, never shown nor read

    // Fills the language menu from the switcher's menu model: one radio item per
    // entry, the current one bold, with its flag.
    void BuildLanguageMenu(const QList<TrLanguageMenuItem>& items);
    // Marks the item of `tag` as the current language (checked, bold) in the menu as it
    // stands, without rebuilding it.
    void MarkCurrentLanguage(int tag);
    // The serial switch carries `action`.
    void SetUartSwitchAction(QAction* action);
    // Refills the port list, keeping the chosen text.
    void RefillPortNames();

Q_SIGNALS:
    void LanguageChosen(int tag);

private:
    TLargeButton* AddButton(const char* name, const QString& caption);
};
