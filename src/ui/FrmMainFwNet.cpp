// The main window's launch of the network upgrade dialog.
#include "FrmMain.h"

#include "app/Settings.h"
#include "device/DeviceCore.h"
#include "firmware/FirewallCheck.h"
#include "firmware/FwUpSvr.h"
#include "log/RichEditCtrl.h"
#include "ui/FrmDevFwUp.h"
#include "ui/FrmFwUp.h"
#include "ui/FrmMainLogPane.h"
#include "ui/LogPaneWidget.h"

#include <QMessageBox>

void TFrmMain::dxBarLargeButtonEthFwUpClick()
{
    // Traffic lines stay out of the log while the dialog is set up.
    const TUpgradeGuard guard(FCore->MyComm(), [this] { ActionUartCloseExecute(); });

    const bool firewall = FHooks.FirewallActive ? FHooks.FirewallActive() : IsFirewallActive();
    if (firewall) {
        const QString text = QStringLiteral("请关闭防火墙！\r\nPlease close firewall!");
        if (FHooks.FirewallMessage)
            FHooks.FirewallMessage(text);
        else
            QMessageBox::warning(this, windowTitle(), text);
        return;
    }
    if (!FISubject_FwUp) {
        FISubject_FwUp = std::make_unique<TFwUpSvr>();
        FISubject_FwUp->CreatLogCtrl(FLogPane->cxRichEditLog);
    }
    // A dialog closed earlier is hidden, not gone: forget the hidden ones now.
    std::erase_if(FFwUpDialogs, [](const std::unique_ptr<TFrmDevFwUp>& d) { return !d->isVisible(); });
    auto dialog = std::make_unique<TFrmDevFwUp>(FISubject_FwUp.get());
    dialog->show();
    const TIniFwUp& s = Settings().FwUp;
    dialog->ParamInit(s.FwUpPath(), s.FwUpDevMac(), s.FwUpDevIp(), s.FwUpLoIp(), -1);
    FFwUpDialogs.push_back(std::move(dialog));
}
