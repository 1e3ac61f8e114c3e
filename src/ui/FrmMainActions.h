#pragma once
#include <QObject>

class QAction;
class QActionGroup;

// The actions of the main window, named as its form names them. Buttons carry them
// (a button's caption is its action's caption), and some buttons swap the action
// they carry: the serial switch (open / close), the log button (hide / show), the
// page button (IO page / parameter page) and the serial search (search / stop).
struct TFrmMainActions {
    QAction* ActionUseTcp = nullptr;  // "通过网络操作", checked group with ActionUseUart
    QAction* ActionUseUart = nullptr; // "通过串口操作", checked at start
    QActionGroup* ModeGroup = nullptr;
    QAction* ActionUartOpen = nullptr;   // "打开串口"
    QAction* ActionUartClose = nullptr;  // "关闭串口"
    QAction* ActionUartSearch = nullptr; // "搜索" (serial address scan)
    QAction* ActionUartStop = nullptr;   // "停止"
    QAction* ActionSearch = nullptr;     // "搜索" (network search)
    QAction* ActionShowLog = nullptr;    // "隐藏Log": hides the log pane
    QAction* ActionHideLog = nullptr;    // "显示Log": shows it again
    QAction* actionTab1 = nullptr;       // to the IO page
    QAction* actionTab2 = nullptr;       // to the parameter page

    // Creates every action as a child of `owner` with its design caption.
    void Create(QObject* owner);
};

class QToolButton;
// Makes `button` carry `action` instead of the one it carried (a tool button would
// otherwise keep the old action and offer it in a drop-down).
void SetButtonAction(QToolButton* button, QAction* action);
