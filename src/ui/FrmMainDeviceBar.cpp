/*
 * Builds the row of controls that picks a module, by serial address or by network address, and
 * that carries the log and page buttons. The constructor needs actions already made by
 * TFrmMainActions::Create; the window's ConnectSignals then attaches handlers to the widgets.
 * ShowScanList replaces the scan results without telling those handlers. The event filter sees the
 * keys of two fields before the fields do: it screens the port field through TcpPortKeyAllowed and
 * turns typing on the scan list into LookupKeyPressed.
 */
#include "ui/FrmMainDeviceBar.h"

#include "ui/CaptionApplier.h"
#include "ui/FrmMainActions.h"
#include "ui/ToolbarIcons.h"

#include <QAction>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStandardItemModel>
#include <QToolButton>
#include <QTreeView>
#include <QWidgetAction>

namespace {
// The default action supplies the button's text and icon and is triggered by its click, so callers
// set neither caption nor handler here. The action must not be null, or the button stays blank.
QToolButton* ActionButton(QWidget* owner, const char* name, QAction* action)
{
    auto* b = new QToolButton(owner);
    b->setObjectName(QLatin1String(name));
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    b->setIconSize(QSize(16, 16));
    b->setDefaultAction(action);
    return b;
}

// Adds one captioned field to the search settings. The label is named after its field, so
// "dxBarEditSearchPort" gets "dxBarEditSearchPortCaption", and SetCaptionLabel ties the two
// together.
QLineEdit* AddSearchSetting(QFormLayout* form, QWidget* owner, const char* name, const QString& caption,
                            const QString& text)
{
    auto* label = new QLabel(caption, owner);
    label->setObjectName(QLatin1String(name) + QStringLiteral("Caption"));
    auto* edit = new QLineEdit(text, owner);
    edit->setObjectName(QLatin1String(name));
    edit->setMinimumWidth(140);
    SetCaptionLabel(edit, label);
    form->addRow(label, edit);
    return edit;
}
} // namespace

TFrmMainDeviceBar::TFrmMainDeviceBar(const TFrmMainActions& actions, QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("RzToolbarDevice"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(6, 2, 6, 2);
    row->setSpacing(6);

    cxLabel2 = new QLabel(QStringLiteral("设备ID"), this);
    cxLabel2->setObjectName(QStringLiteral("cxLabel2"));
    row->addWidget(cxLabel2);
    cxTextEditUart = new QLineEdit(this);
    cxTextEditUart->setObjectName(QStringLiteral("cxTextEditUart"));
    cxTextEditUart->setFixedWidth(64);
    // Limits the length only; what is typed goes on to the core through textChanged.
    cxTextEditUart->setMaxLength(3);
    cxTextEditUart->setAlignment(Qt::AlignCenter);
    row->addWidget(cxTextEditUart);
    cxLookupUartSearch = new QComboBox(this);
    cxLookupUartSearch->setObjectName(QStringLiteral("cxLookupUartSearch"));
    cxLookupUartSearch->setFixedWidth(64);
    cxLookupUartSearch->setSizeAdjustPolicy(QComboBox::AdjustToContentsOnFirstShow);
    // Lets eventFilter take printable keys before the box uses them for its own search through the
    // list.
    cxLookupUartSearch->installEventFilter(this);
    // The drop-down lists both fields of a scan result, so that modules can be told
    // apart by name; the box itself shows the address.
    auto* scanModel = new QStandardItemModel(0, 2, cxLookupUartSearch);
    scanModel->setHorizontalHeaderLabels({QStringLiteral("DevID"), QStringLiteral("DevName")});
    auto* scanView = new QTreeView(cxLookupUartSearch);
    scanView->setObjectName(QStringLiteral("cxLookupUartSearchList"));
    scanView->setRootIsDecorated(false);
    scanView->setItemsExpandable(false);
    scanView->setUniformRowHeights(true);
    scanView->setAllColumnsShowFocus(true);
    scanView->setSelectionBehavior(QAbstractItemView::SelectRows);
    // The model goes in before the view, and both before the column widths below: the header can
    // size a section only once the view has a model with that column.
    cxLookupUartSearch->setModel(scanModel);
    cxLookupUartSearch->setView(scanView);
    cxLookupUartSearch->setModelColumn(0);
    const QFontMetrics fm(scanView->font());
    // The widths come from the view's own font, so the columns follow the system's font size. The
    // name column is measured with "W", a wide letter, so that ordinary names of full length fit.
    const int idWidth = fm.horizontalAdvance(QStringLiteral("DevID  ")) + 12;
    // A module name is up to 16 registers; the list keeps TScanList::NameLength characters.
    const int nameWidth = fm.horizontalAdvance(QString(TScanList::NameLength, QLatin1Char('W'))) + 12;
    scanView->header()->resizeSection(0, idWidth);
    scanView->header()->resizeSection(1, nameWidth);
    scanView->header()->setStretchLastSection(true);
    // The box is only 64 pixels wide. The minimum width on the view makes the drop-down wide
    // enough for both columns and the scroll bar.
    scanView->setMinimumWidth(idWidth + nameWidth + scanView->verticalScrollBar()->sizeHint().width() + 4);
    cxLookupUartSearch->hide();
    row->addWidget(cxLookupUartSearch);
    dxBarButtonUartSearch = ActionButton(this, "dxBarButtonUartSearch", actions.ActionUartSearch);
    row->addWidget(dxBarButtonUartSearch);

    cxLookupUDPSearch = new QComboBox(this);
    cxLookupUDPSearch->setObjectName(QStringLiteral("cxLookupUDPSearch"));
    cxLookupUDPSearch->setEditable(true);
    // Pressing Enter on a typed address uses it without adding it to the list.
    cxLookupUDPSearch->setInsertPolicy(QComboBox::NoInsert);
    cxLookupUDPSearch->setFixedWidth(150);
    cxLookupUDPSearch->lineEdit()->setPlaceholderText(QStringLiteral("0.0.0.0"));
    // Serial mode is the one checked at start, so the network controls begin hidden. An explicit
    // hide also keeps them hidden when the bar itself is shown.
    cxLookupUDPSearch->hide();
    row->addWidget(cxLookupUDPSearch);
    cxButtonUDPSearch = ActionButton(this, "cxButtonUDPSearch", actions.ActionSearch);
    dxBarPopupMenuSearch = new QMenu(cxButtonUDPSearch);
    dxBarPopupMenuSearch->setObjectName(QStringLiteral("dxBarPopupMenuSearch"));
    auto* settings = new QWidget(dxBarPopupMenuSearch);
    settings->setObjectName(QStringLiteral("dxBarSearchSettings"));
    auto* form = new QFormLayout(settings);
    form->setContentsMargins(10, 6, 10, 6);
    form->setHorizontalSpacing(10);
    dxBarSeparatorSetUdpParam = new QLabel(QStringLiteral("设置搜索参数"), settings);
    dxBarSeparatorSetUdpParam->setObjectName(QStringLiteral("dxBarSeparatorSetUdpParam"));
    // The font is copied, changed and set again, because a widget's font cannot be edited in
    // place.
    QFont bold = dxBarSeparatorSetUdpParam->font();
    bold.setBold(true);
    dxBarSeparatorSetUdpParam->setFont(bold);
    form->addRow(dxBarSeparatorSetUdpParam);
    dxBarEditSearchWord =
        AddSearchSetting(form, settings, "dxBarEditSearchWord", QStringLiteral(" 搜 索 字 "), QStringLiteral("NET-IO"));
    dxBarEditSearchPort =
        AddSearchSetting(form, settings, "dxBarEditSearchPort", QStringLiteral(" 端 口 号 "), QStringLiteral("48899"));
    dxBarEditTcpSPort = AddSearchSetting(form, settings, "dxBarEditTcpSPort", QStringLiteral("TCPS端口"), QString());
    dxBarEditTcpSPort->installEventFilter(this);
    // A menu holds actions, not widgets, so the form goes in through a QWidgetAction, which takes
    // ownership of it.
    auto* settingsAction = new QWidgetAction(dxBarPopupMenuSearch);
    settingsAction->setDefaultWidget(settings);
    dxBarPopupMenuSearch->addAction(settingsAction);
    dxBarPopupMenuSearch->addSeparator();
    dxBarButton1 = dxBarPopupMenuSearch->addAction(QStringLiteral(" 清空搜索记录"));
    dxBarButton1->setObjectName(QStringLiteral("dxBarButton1"));
    cxButtonUDPSearch->setMenu(dxBarPopupMenuSearch);
    // Splits the button: the main part triggers ActionSearch, the arrow opens the settings.
    // SetButtonAction would keep this menu if the button's action were ever swapped.
    cxButtonUDPSearch->setPopupMode(QToolButton::MenuButtonPopup);
    cxButtonUDPSearch->hide();
    row->addWidget(cxButtonUDPSearch);
    cxLabelNetState = new QLabel(this);
    cxLabelNetState->setObjectName(QStringLiteral("cxLabelNetState"));
    cxLabelNetState->hide();
    row->addWidget(cxLabelNetState);

    row->addSpacing(8);
    cxLabelSearchCount = new QLabel(QStringLiteral("搜索到的设备数："), this);
    cxLabelSearchCount->setObjectName(QStringLiteral("cxLabelSearchCount"));
    row->addWidget(cxLabelSearchCount);
    cxLabel7 = new QLabel(QStringLiteral("0"), this);
    cxLabel7->setObjectName(QStringLiteral("cxLabel7"));
    cxLabel7->setMinimumWidth(24);
    QFont countFont = cxLabel7->font();
    countFont.setBold(true);
    cxLabel7->setFont(countFont);
    row->addWidget(cxLabel7);
    cxBtnWebpage = new QPushButton(ToolbarIcon(TToolbarIcon::Webpage), QStringLiteral("内置网页"), this);
    cxBtnWebpage->setObjectName(QStringLiteral("cxBtnWebpage"));
    cxBtnWebpage->hide();
    row->addWidget(cxBtnWebpage);
    row->addStretch(1);
    cxButtonTrend = new QToolButton(this);
    cxButtonTrend->setObjectName(QStringLiteral("cxButtonTrend"));
    cxButtonTrend->setCheckable(true);
    cxButtonTrend->setText(QStringLiteral("趋势"));
    row->addWidget(cxButtonTrend);
    // The log button starts with the action that hides the pane and the page button with the one
    // that leads to page index 1. Their handlers then swap in the counterpart, so these two must
    // match the window's state at start.
    cxButtonlog = ActionButton(this, "cxButtonlog", actions.ActionShowLog);
    row->addWidget(cxButtonlog);
    cxButtonchangepage = ActionButton(this, "cxButtonchangepage", actions.actionTab2);
    row->addWidget(cxButtonchangepage);
}

// Judges a key press by the first character of its text; true lets the key reach the field.
bool TFrmMainDeviceBar::TcpPortKeyAllowed(const QString& text)
{
    if (text.isEmpty())
        return true; // arrows, Home, End: no character, nothing typed
    const QChar c = text.at(0);
    // isDigit also accepts digits of other scripts, such as the full-width "７" (U+FF17). The limit
    // of 0x80 leaves just 0 to 9.
    if (c.isDigit() && c.unicode() < 0x80)
        return true;
    // Editing keys and shortcuts arrive as control characters, so they have to be listed or the
    // digit rule would block them.
    switch (c.unicode()) {
    case 0x08: // Backspace
    case 0x0D: // Enter
    case 0x16: // Ctrl+V
    case 0x18: // Ctrl+X
    case 0x7F: // Delete
    case 0x01: // Ctrl+A
    case 0x03: // Ctrl+C
        return true;
    default: return false;
    }
}

void TFrmMainDeviceBar::ShowScanList(const QList<TScanList::Record>& records)
{
    // Filling an empty combo box can select its first row by itself. Unblocked,
    // currentIndexChanged would then hand that address to the core as if the user had picked it.
    const QSignalBlocker block(cxLookupUartSearch);
    // Holds because the constructor installs a QStandardItemModel; another model type there needs
    // a change here.
    auto* model = static_cast<QStandardItemModel*>(cxLookupUartSearch->model());
    // Removes the rows only: clear() would also drop the two columns and their header labels.
    model->removeRows(0, model->rowCount());
    for (const TScanList::Record& r : records) {
        auto* id = new QStandardItem(QString::number(r.DevID));
        // The handler of currentIndexChanged reads itemData(index), which looks under Qt::UserRole
        // in the model column. Address 17 is stored here as data and reaches the core as the text
        // "17".
        id->setData(r.DevID, Qt::UserRole);
        id->setEditable(false);
        auto* name = new QStandardItem(r.DevName);
        name->setEditable(false);
        // The model takes ownership of both items, so removeRows also deletes them next time.
        model->appendRow({id, name});
    }
    // Leaves the box without a selection until the user picks a module. The blocker is still in
    // force, so this stays silent too.
    cxLookupUartSearch->setCurrentIndex(-1);
}

bool TFrmMainDeviceBar::eventFilter(QObject* watched, QEvent* event)
{
    // Returning true swallows the key, hence the negation: "7" gives false and reaches the field,
    // "a" gives true and is dropped.
    if (watched == dxBarEditTcpSPort && event->type() == QEvent::KeyPress)
        return !TcpPortKeyAllowed(static_cast<QKeyEvent*>(event)->text());
    if (watched == cxLookupUartSearch && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const QString text = key->text();
        // Typing replaces the scan result by an address of one's own; the list's
        // own navigation keys (no text) keep working.
        if (!text.isEmpty() && text.at(0).isPrint()) {
            // The key is passed on as a signal and ends here, so typing "5" does not also move the
            // selection to a row starting with 5. Enter carries a control character, fails isPrint
            // and goes on to the base class.
            Q_EMIT LookupKeyPressed(text.at(0));
            return true;
        }
    }
    return QFrame::eventFilter(watched, event);
}
