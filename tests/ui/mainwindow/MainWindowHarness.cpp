/*
 * Gives each window test a known starting state and two ways to reach the simulator. Make resets
 * the process-wide state before it builds and shows the window, since that state is shared by all
 * tests in the process. OpenAndRead then drives the window's own controls, while SimRequest and
 * SimBits talk to the simulator over a separate socket, so a test can compare both views.
 */
#include "MainWindowHarness.h"

#include "app/ResourceStrings.h"
#include "app/Settings.h"
#include "device/DeviceCore.h"
#include "link/ModbusRtu.h"
#include "link/ProcessValues.h"
#include "ui/FrmMainDeviceBar.h"
#include "ui/FrmMainLogPane.h"
#include "ui/FrmMainToolbar.h"
#include "ui/LogPaneWidget.h"

#include <QComboBox>
#include <QDeadlineTimer>
#include <QLineEdit>
#include <QTcpSocket>

void ResetProgramState(const TModelSetup& setup, qint32 locale)
{
    G().Reset();
    Settings().Reset();
    TResourceStrings& strings = ResourceStrings();
    if (!strings.IsRegistered())
        strings.RegisterCustomStrings();
    // Locale, model and flags follow the resets, which would otherwise wipe them.
    Settings().Sys.SetSystemLocale(locale);
    G().GSelectType = setup.model;
    setup.ApplyFlags();
}

TFrmMain::THooks TestHooks()
{
    TFrmMain::THooks h;
    h.CountInstances = [] { return 1; };
    h.SystemLocale = [] { return 2052; };
    h.RunSelect = [](TFrmSelect&) { return 0; };
    h.OpenUrl = [](const QUrl&) {};
    h.AskModbusAddress = [] { return std::optional<QString>(); };
    return h;
}

bool OpenAndRead(TFrmMain& window, const QString& link, int id)
{
    if (!G().GUseUart)
        window.ActionUseUartExecute();
    window.Toolbar()->dxBarComboCommName->setCurrentText(link);
    window.Toolbar()->dxBarComboBaud->setCurrentText(QStringLiteral("115200"));
    window.ActionUartOpenExecute();
    if (!window.Core().MyComm().OpenStatus())
        return false;
    window.DeviceBar()->cxTextEditUart->setText(QString::number(id));
    window.dxBarLargeButtonQueryClick();
    // True says that the queue drained within 30 seconds, not that each read succeeded.
    return WaitUntil([&] { return window.Core().Queue().IsEmpty(); }, 30000);
}

std::optional<QByteArray> SimRequest(quint16 port, const QByteArray& frame)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(3000))
        return std::nullopt;
    socket.write(AppendCrc(frame));
    QByteArray reply;
    const QDeadlineTimer deadline(3000);
    // Reads answer with a byte count, writes echo six bytes; the CRC follows.
    auto complete = [&] {
        if (reply.size() < 3)
            return false;
        const quint8 fn = quint8(reply[1]);
        // An exception reply has 5 bytes. A read of 10 coils carries 2 data bytes, so 3 + 2 + 2 =
        // 7.
        const qsizetype want = (fn & 0x80) ? 5 : (fn <= 4 ? 3 + quint8(reply[2]) + 2 : 8);
        return reply.size() >= want;
    };
    while (!complete() && !deadline.hasExpired()) {
        socket.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())));
        reply += socket.readAll();
    }
    // A CRC taken over a frame including its own CRC is 0 when the frame is intact.
    if (!complete() || CRCCheck(reply) != 0)
        return std::nullopt;
    return reply;
}

std::optional<QList<bool>> SimBits(quint16 port, int function, int start, int count)
{
    const QByteArray request = QByteArray::fromHex(QStringLiteral("01%1%2%3")
                                                       .arg(function, 2, 16, QLatin1Char('0'))
                                                       .arg(start, 4, 16, QLatin1Char('0'))
                                                       .arg(count, 4, 16, QLatin1Char('0'))
                                                       .toLatin1());
    const auto reply = SimRequest(port, request);
    // An exception reply fails the function comparison, as its top bit is set. The size check
    // keeps at() below in range.
    if (!reply || quint8(reply->at(1)) != function || reply->size() < 3 + (count + 7) / 8 + 2)
        return std::nullopt;
    QList<bool> bits;
    // Lowest bit first: i = 9 is bit 1 of reply byte 4.
    for (int i = 0; i < count; ++i)
        bits << ((quint8(reply->at(3 + i / 8)) >> (i % 8)) & 1);
    return bits;
}

TFrmMain& TWindowFixture::Make(const TModelSetup& setup, qint32 locale, TFrmMain::THooks hooks)
{
    ResetProgramState(setup, locale);
    Window = std::make_unique<TFrmMain>(Paths(), std::move(hooks));
    Window->show();
    return *Window;
}

QString TWindowFixture::LogText() const
{
    TLogPaneWidget* log = Window->LogPane()->cxRichEditLog;
    // Lines still pending would be missing from the text.
    log->FlushPending();
    return log->toPlainText();
}
