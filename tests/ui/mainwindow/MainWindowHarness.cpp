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
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <csignal>
#include <sys/prctl.h>

TSimRun::TSimRun(const QString& simPath) : FSimPath(simPath) {}

TSimRun::~TSimRun()
{
    Stop();
}

bool TSimRun::Start(const QStringList& args)
{
    {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        FPort = probe.serverPort();
    }
    QStringList all = args;
    all << QStringLiteral("--link") << Link() << QStringLiteral("--tcp") << QStringLiteral("127.0.0.1:%1").arg(FPort)
        << QStringLiteral("--state") << FDir.path() + QStringLiteral("/state.json");
    FProc.setProcessChannelMode(QProcess::MergedChannels);
    // A test that dies takes its simulator with it.
    FProc.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGTERM); });
    FProc.start(FSimPath, all);
    if (!FProc.waitForStarted(10000)) {
        FError = QStringLiteral("vekio-sim did not start: ") + FProc.errorString();
        return false;
    }
    QString out;
    const QDeadlineTimer deadline(15000);
    while (!out.contains(QStringLiteral("ready\n"))) {
        if (deadline.hasExpired() || FProc.state() != QProcess::Running) {
            FError = QStringLiteral("vekio-sim not ready: ") + out + QString::fromUtf8(FProc.readAll());
            return false;
        }
        FProc.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())));
        out += QString::fromUtf8(FProc.readAll());
    }
    return true;
}

void TSimRun::Stop()
{
    if (FProc.state() == QProcess::NotRunning)
        return;
    FProc.terminate();
    if (!FProc.waitForFinished(10000)) {
        FProc.kill();
        FProc.waitForFinished(5000);
    }
}

QStringList TModelSetup::SimArgs() const
{
    QStringList args{QStringLiteral("--model"), QString::number(model), QStringLiteral("--id"), QStringLiteral("1")};
    QStringList kinds;
    const int channels = (model == 17 || model == 18) ? 4 : ((model == 13 || model == 14 || model == 19) ? 1 : 0);
    for (int n = 0; n < channels; ++n)
        kinds << (voltage.value(n) ? QStringLiteral("voltage") : QStringLiteral("current"));
    if (!kinds.isEmpty())
        args << QStringLiteral("--sensors") << kinds.join(u',');
    return args;
}

void TModelSetup::ApplyFlags() const
{
    TProcessValues& g = G();
    const int channels = (model == 17 || model == 18) ? 4 : ((model == 13 || model == 14) ? 2 : (model == 19 ? 1 : 0));
    for (int n = 1; n <= 4; ++n) {
        const bool used = n <= channels;
        // LAMDA's one choice covers channels 1 and 2.
        const bool v = (model == 13 || model == 14) ? voltage.value(0) : voltage.value(n - 1);
        g.SetVoltage(n, used && v);
        g.SetEletric(n, used && !v);
    }
}

QList<TModelSetup> AllModelSetups()
{
    return {
        {11, {}},
        {12, {}},
        {13, {true}},
        {14, {false}},
        {15, {}},
        {16, {}},
        {17, {true, false, true, false}},
        {18, {false, true, true, false}},
        {19, {false}},
    };
}

TModelSetup SetupOf(int model)
{
    for (const TModelSetup& s : AllModelSetups())
        if (s.model == model)
            return s;
    return {model, {}};
}

bool WaitUntil(const std::function<bool()>& done, int ms)
{
    if (done())
        return true;
    QElapsedTimer clock;
    clock.start();
    // `done` is asked once per poll and never after it held: it may have effects of
    // its own, and the poll may fire inside a nested wait before this loop returns.
    bool ok = false;
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        ok = done();
        if (ok || clock.elapsed() >= ms) {
            poll.stop();
            loop.quit();
        }
    });
    poll.start();
    loop.exec();
    return ok;
}

void ResetProgramState(const TModelSetup& setup, qint32 locale)
{
    G().Reset();
    Settings().Reset();
    TResourceStrings& strings = ResourceStrings();
    if (!strings.IsRegistered())
        strings.RegisterCustomStrings();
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
        const qsizetype want = (fn & 0x80) ? 5 : (fn <= 4 ? 3 + quint8(reply[2]) + 2 : 8);
        return reply.size() >= want;
    };
    while (!complete() && !deadline.hasExpired()) {
        socket.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())));
        reply += socket.readAll();
    }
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
    if (!reply || quint8(reply->at(1)) != function || reply->size() < 3 + (count + 7) / 8 + 2)
        return std::nullopt;
    QList<bool> bits;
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
    log->FlushPending();
    return log->toPlainText();
}
