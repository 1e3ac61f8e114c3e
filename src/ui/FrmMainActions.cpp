/*
 * Builds the main window's actions and lets a tool button change which one it carries. Create must
 * run before the device bar is built and before ConnectSignals, since both read the pointers it
 * fills. Later the log and page handlers pass these actions in pairs through SetButtonAction, so
 * that a button's caption and click follow the window's state.
 */
#include "ui/FrmMainActions.h"

#include "ui/ToolbarIcons.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QToolButton>

namespace {
QAction* Make(QObject* owner, const char* name, const QString& caption, TToolbarIcon icon)
{
    auto* a = new QAction(ToolbarIcon(icon), caption, owner);
    a->setObjectName(QLatin1String(name));
    return a;
}
} // namespace

void TFrmMainActions::Create(QObject* owner)
{
    ActionUseTcp = Make(owner, "ActionUseTcp", QStringLiteral("通过网络操作"), TToolbarIcon::Network);
    ActionUseUart = Make(owner, "ActionUseUart", QStringLiteral("通过串口操作"), TToolbarIcon::Serial);
    ActionUseTcp->setCheckable(true);
    ActionUseUart->setCheckable(true);
    // setChecked emits toggled but not triggered, and the handlers hang on triggered, so marking
    // the start mode runs none of them.
    ActionUseUart->setChecked(true);
    ModeGroup = new QActionGroup(owner);
    ModeGroup->setObjectName(QStringLiteral("ModeGroup"));
    ModeGroup->setExclusive(true);
    ModeGroup->addAction(ActionUseTcp);
    ModeGroup->addAction(ActionUseUart);

    ActionUartOpen = Make(owner, "ActionUartOpen", QStringLiteral("打开串口"), TToolbarIcon::PortOpen);
    ActionUartClose = Make(owner, "ActionUartClose", QStringLiteral("关闭串口"), TToolbarIcon::PortClosed);
    ActionUartSearch = Make(owner, "ActionUartSearch", QStringLiteral("搜索"), TToolbarIcon::Search);
    ActionUartStop = Make(owner, "ActionUartStop", QStringLiteral("停止"), TToolbarIcon::Search);
    ActionSearch = Make(owner, "ActionSearch", QStringLiteral("搜索"), TToolbarIcon::Search);
    ActionShowLog = Make(owner, "ActionShowLog", QStringLiteral("隐藏Log"), TToolbarIcon::Log);
    ActionHideLog = Make(owner, "ActionHideLog", QStringLiteral("显示Log"), TToolbarIcon::Log);
    actionTab1 = Make(owner, "actionTab1", QStringLiteral("切换到“IO控制”"), TToolbarIcon::SwitchPage);
    actionTab2 = Make(owner, "actionTab2", QStringLiteral("切换到“参数配置”"), TToolbarIcon::SwitchPage);
}

void SetButtonAction(QToolButton* button, QAction* action)
{
    // Read before the loop: setMenu keeps the menu as one of the button's actions, so the removal
    // below takes it off too and it has to be put back.
    QMenu* menu = button->menu(); // a drop-down of the button's own stays
    for (QAction* old : button->actions())
        if (old != action)
            button->removeAction(old);
    button->setDefaultAction(action);
    if (menu)
        button->setMenu(menu);
}
