/*
 * Builds the main toolbar: a row of large buttons, a form of serial settings inside the menu of
 * the serial switch, and a language menu. Actions come from outside, through the constructor and
 * SetUartSwitchAction. The port box signals just before its list opens, and RefillPortNames can
 * then replace the list without changing the text. Language entries carry a tag, which is sent out
 * in LanguageChosen and used again by MarkCurrentLanguage to find the entry.
 */
#include "ui/FrmMainToolbar.h"

#include "link/CommCtrl.h"
#include "ui/CaptionApplier.h"
#include "ui/FlagIcons.h"
#include "ui/FrmMainActions.h"
#include "ui/LargeButton.h"
#include "ui/ToolbarIcons.h"

#include <QAction>
#include <QActionGroup>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QWidgetAction>

// The signal goes out before the base call, so a directly connected slot can still change the
// items of the list about to open. A queued slot would run too late.
void TDropDownCombo::showPopup()
{
    Q_EMIT AboutToDropDown();
    QComboBox::showPopup();
}

namespace {
QComboBox* AddSetting(QFormLayout* form, QWidget* owner, const char* name, const QString& caption)
{
    auto* label = new QLabel(caption, owner);
    label->setObjectName(QLatin1String(name) + QStringLiteral("Caption"));
    // Only this name yields a TDropDownCombo. The constructor casts the result for the same name
    // without a check, so the two strings must stay equal.
    auto* box = (qstrcmp(name, "dxBarComboCommName") == 0) ? new TDropDownCombo(owner) : new QComboBox(owner);
    box->setObjectName(QLatin1String(name));
    box->setMinimumWidth(130);
    SetCaptionLabel(box, label);
    form->addRow(label, box);
    return box;
}
} // namespace

TFrmMainToolbar::TFrmMainToolbar(const TFrmMainActions& actions, QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("dxBarManager1Bar1"));
    setFrameShape(QFrame::NoFrame);
    setAutoFillBackground(true);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(6, 3, 6, 3);
    row->setSpacing(2);

    dxBarLargeButton3 = AddButton("dxBarLargeButton3", QStringLiteral("选择产品类型"));
    dxBarLargeButton3->setIcon(ToolbarIcon(TToolbarIcon::Product));
    // The caption is empty because setDefaultAction gives the button the text and icon of its
    // action.
    dxBarLargeButtonTcp = AddButton("dxBarLargeButtonTcp", QString());
    dxBarLargeButtonTcp->setDefaultAction(actions.ActionUseTcp);
    dxBarLargeButtonUart = AddButton("dxBarLargeButtonUart", QString());
    dxBarLargeButtonUart->setDefaultAction(actions.ActionUseUart);

    dxBarLargeButtonUartSwitch = AddButton("dxBarLargeButtonUartSwitch", QString());
    dxBarPopupMenuUart = new QMenu(dxBarLargeButtonUartSwitch);
    dxBarPopupMenuUart->setObjectName(QStringLiteral("dxBarPopupMenuUart"));
    auto* settings = new QWidget(dxBarPopupMenuUart);
    settings->setObjectName(QStringLiteral("dxBarUartSettings"));
    auto* form = new QFormLayout(settings);
    form->setContentsMargins(10, 6, 10, 8);
    form->setHorizontalSpacing(10);
    form->setVerticalSpacing(6);
    dxBarSeparatorSetUartParam = new QLabel(QStringLiteral("设置串口参数"), settings);
    dxBarSeparatorSetUartParam->setObjectName(QStringLiteral("dxBarSeparatorSetUartParam"));
    QFont bold = dxBarSeparatorSetUartParam->font();
    bold.setBold(true);
    dxBarSeparatorSetUartParam->setFont(bold);
    form->addRow(dxBarSeparatorSetUartParam);
    dxBarComboCommName =
        static_cast<TDropDownCombo*>(AddSetting(form, settings, "dxBarComboCommName", QStringLiteral("串口号")));
    dxBarComboCommName->setEditable(true); // a pseudo-terminal path can be typed
    dxBarComboBaud = AddSetting(form, settings, "dxBarComboBaud", QStringLiteral("波特率"));
    dxBarComboBaud->setEditable(true);
    dxBarComboBaud->addItems({"300", "600", "1200", "2400", "4800", "9600", "14400", "19200", "38400", "43000", "56000",
                              "57600", "115200", "230400"});
    // On an editable box setCurrentText changes only the text: the index stays on the first item,
    // "300". The baud rate must therefore be read as text, not by index.
    dxBarComboBaud->setCurrentText(QStringLiteral("9600"));
    dxBarComboParity = AddSetting(form, settings, "dxBarComboParity", QStringLiteral("校验位"));
    dxBarComboByteSize = AddSetting(form, settings, "dxBarComboByteSize", QStringLiteral("数据位"));
    dxBarComboStopBits = AddSetting(form, settings, "dxBarComboStopBits", QStringLiteral("停止位"));
    dxBarComboFC = AddSetting(form, settings, "dxBarComboFC", QStringLiteral("流   控"));
    dxBarComboFC->addItems({QStringLiteral("NFC"), QStringLiteral("FC")});
    // Hides the caption together with the box; hiding only the box would leave its label standing
    // in the form.
    form->setRowVisible(dxBarComboFC, false);
    // Puts the whole form into the menu as a single entry. The action takes ownership of the
    // widget.
    auto* settingsAction = new QWidgetAction(dxBarPopupMenuUart);
    settingsAction->setDefaultWidget(settings);
    dxBarPopupMenuUart->addAction(settingsAction);
    dxBarLargeButtonUartSwitch->setMenu(dxBarPopupMenuUart);
    // Splits the button: the main part triggers its action and the arrow opens the settings. The
    // language button uses InstantPopup instead, where the whole button opens the menu.
    dxBarLargeButtonUartSwitch->setPopupMode(QToolButton::MenuButtonPopup);

    dxBarLargeButtonQuery = AddButton("dxBarLargeButtonQuery", QStringLiteral("读取参数"));
    dxBarLargeButtonQuery->setIcon(ToolbarIcon(TToolbarIcon::ReadParams));
    dxBarLargeButtonFwUp = AddButton("dxBarLargeButtonFwUp", QStringLiteral("固件升级"));
    dxBarLargeButtonFwUp->setIcon(ToolbarIcon(TToolbarIcon::FirmwareUp));
    dxBarLargeButtonEthFwUp = AddButton("dxBarLargeButtonEthFwUp", QStringLiteral("固件升级"));
    dxBarLargeButtonEthFwUp->setIcon(ToolbarIcon(TToolbarIcon::EthFirmware));
    dxBarLargeButtonLang = AddButton("dxBarLargeButtonLang", QStringLiteral("语言"));
    dxBarLargeButtonLang->setIcon(ToolbarIcon(TToolbarIcon::Language));
    dxBarPopupMenuLang = new QMenu(dxBarLargeButtonLang);
    dxBarPopupMenuLang->setObjectName(QStringLiteral("dxBarPopupMenuLang"));
    dxBarLargeButtonLang->setMenu(dxBarPopupMenuLang);
    dxBarLargeButtonLang->setPopupMode(QToolButton::InstantPopup);
    row->addStretch(1);
}

// Appends to the end of the row, so the order of calls is the order on screen, and the constructor
// adds its stretch only after the last button. The layout must exist before the first call.
TLargeButton* TFrmMainToolbar::AddButton(const char* name, const QString& caption)
{
    auto* b = new TLargeButton(this);
    b->setObjectName(QLatin1String(name));
    b->setText(caption);
    static_cast<QHBoxLayout*>(layout())->addWidget(b);
    return b;
}

void TFrmMainToolbar::SetUartSwitchAction(QAction* action)
{
    SetButtonAction(dxBarLargeButtonUartSwitch, action);
}

// The text is saved first because clear() empties it. Signals are blocked since clearing and
// refilling would report passing values, such as the first port, as if chosen. The box is
// editable, so a typed port comes back even when the new list lacks it.
void TFrmMainToolbar::RefillPortNames()
{
    const QString current = dxBarComboCommName->currentText();
    QStringList names;
    FillComNames(names, current);
    dxBarComboCommName->blockSignals(true);
    dxBarComboCommName->clear();
    dxBarComboCommName->addItems(names);
    dxBarComboCommName->setCurrentText(current);
    dxBarComboCommName->blockSignals(false);
}

// Changes the check marks by code, which emits no triggered signal, so LanguageChosen is not sent
// again. Each font starts from the menu's own, so bold does not linger on the former language.
void TFrmMainToolbar::MarkCurrentLanguage(int tag)
{
    for (QAction* a : dxBarPopupMenuLang->actions()) {
        const bool current = a->data().toInt() == tag;
        a->setChecked(current);
        QFont f = dxBarPopupMenuLang->font();
        f.setBold(current);
        a->setFont(f);
    }
}

// clear() deletes the menu's actions but not the action groups, which are children of the menu and
// would pile up. Calling this directly from a LanguageChosen handler would delete the action that
// is still emitting; MarkCurrentLanguage leaves the actions alive.
void TFrmMainToolbar::BuildLanguageMenu(const QList<TrLanguageMenuItem>& items)
{
    dxBarPopupMenuLang->clear();
    for (QActionGroup* old : dxBarPopupMenuLang->findChildren<QActionGroup*>())
        delete old;
    auto* group = new QActionGroup(dxBarPopupMenuLang);
    group->setExclusive(true);
    for (const TrLanguageMenuItem& item : items) {
        QAction* a = dxBarPopupMenuLang->addAction(item.Caption);
        a->setObjectName(QStringLiteral("dxBarLangItem") + QString::number(item.Tag));
        a->setData(item.Tag);
        a->setCheckable(true);
        a->setChecked(item.Current);
        if (item.HasFlag)
            a->setIcon(FlagIcon(item.LocaleId));
        QFont f = dxBarPopupMenuLang->font();
        f.setBold(item.Current);
        a->setFont(f);
        group->addAction(a);
        // Copied because the lambda outlives the caller's list. Choosing the entry already checked
        // also emits triggered, so receivers must expect the current language's tag.
        const int tag = item.Tag;
        connect(a, &QAction::triggered, this, [this, tag] { Q_EMIT LanguageChosen(tag); });
    }
}
