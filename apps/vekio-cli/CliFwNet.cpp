/*
 * Upgrades one or more modules over Ethernet from a single command. The arguments are checked
 * completely before the server is used; then each MAC and IP pair becomes a job with its own
 * session, and the sessions share one server. Callbacks write progress and the final result into
 * the jobs, while a one-second timer drives the sessions and a faster one ends the event loop when
 * all jobs are done. The exit status is then drawn from the jobs. Sessions have to be destroyed
 * before the server they are registered with.
 */
#include "CliFwNet.h"
#include "CliExit.h"
#include "CliOutput.h"

#include "app/ResourceStrings.h"
#include "firmware/FwUpSession.h"
#include "firmware/FwUpSvr.h"
#include "log/MemoryLogPane.h"
#include "platform/NetHost.h"
#include "util/HexText.h"
#include "util/Ipv4Text.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTimer>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

// One module's upgrade and what the command line shows of it.
struct TFwNetJob {
    QString Mac;
    QString Ip;
    std::unique_ptr<TFwUpSession> Session;
    // Kept without the count-down, and compared with the new caption to decide whether a step is
    // worth a line.
    QStringList Shown; // last caption shown per step
    bool Done = false;
    bool Success = false;
    QString Reason;
    // Started when step 2 is first reported, so the rate leaves out the waiting before it.
    QElapsedTimer Clock;
    // -1 means that no progress has been printed yet, which lets the first report through at once.
    qint64 LastPrintMs = -1;
};

} // namespace

QString FwNetUsage()
{
    return QStringLiteral(
        "Usage: vekio-cli fw-net --mac MAC --ip DEVIP [--mac MAC --ip DEVIP ...] --local-ip IP IMAGE\n"
        "                        [--no-verify-mac] [--timeout S] [-v]\n"
        "  Upgrades modules over Ethernet: the upgrade-mode packet to DEVIP:9, the BOOTP answer\n"
        "  (address DEVIP, server IP) and the TFTP transfer of IMAGE without its 4-byte firmware tag.\n"
        "  --mac MAC          the module's MAC, 12 hex digits (blanks allowed between the pairs)\n"
        "  --ip DEVIP         the address the module gets; each --mac pairs with the --ip at its place\n"
        "  --local-ip IP      this computer's address on the modules' network\n"
        "  --no-verify-mac    answer any module whose firmware tag matches\n"
        "  --timeout S        seconds each waiting step may take (default 30)\n"
        "  -v                 log every datagram\n"
        "  Ports 9, 67 and 69 need root or: setcap cap_net_bind_service=+ep vekio-cli\n"
        "Exit status: 0 every transfer completed, 2 usage error, 3 the upgrade server could not start\n"
        "(port held, missing privileges), 4 an upgrade step timed out, the firmware did not match or a\n"
        "transfer failed.\n");
}

int RunFwNet(const QStringList& arguments)
{
    QCommandLineParser p;
    p.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    p.addOptions({{"mac", "", "MAC"},
                  {"ip", "", "DEVIP"},
                  {"local-ip", "", "IP"},
                  {"no-verify-mac", ""},
                  {"timeout", "", "S"},
                  {{"v", "verbose"}, ""},
                  {{"h", "help"}, ""}});
    QStringList args = arguments;
    // QCommandLineParser takes the first entry as the program name, so that one stays and only the
    // command word after it goes. The caller has to pass both.
    args.removeAt(1); // "fw-net"
    auto usage = [](const QString& why) {
        PrintLine(stderr, QStringLiteral("vekio-cli fw-net: %1").arg(why));
        return int(ExitUsage);
    };
    if (!p.parse(args))
        return usage(p.errorText());
    // Help is answered before the checks below, so it works without the options they demand.
    if (p.isSet("help")) {
        std::fputs(FwNetUsage().toUtf8().constData(), stdout);
        return ExitOk;
    }
    const QStringList macs = p.values("mac");
    QStringList ips = p.values("ip");
    if (macs.isEmpty() || macs.size() != ips.size())
        return usage(QStringLiteral("give --mac and --ip in pairs"));
    if (p.positionalArguments().size() != 1)
        return usage(QStringLiteral("give one IMAGE"));
    const QString image = p.positionalArguments().first();
    // Addresses are read as decimal ("010" is 10) and used in their plain form.
    const QString localIp = NormalIpv4Text(p.value("local-ip"));
    if (localIp.isEmpty())
        return usage(QStringLiteral("--local-ip wants an IPv4 address"));
    int timeout = TFwUpSession::DefaultStepSeconds;
    if (p.isSet("timeout")) {
        bool ok = false;
        timeout = p.value("timeout").toInt(&ok);
        // ok is needed to tell a text that is no number from a number; both bounds are accepted.
        if (!ok || timeout < 1 || timeout > 3600)
            return usage(QStringLiteral("--timeout wants 1 to 3600 seconds"));
    }
    for (int i = 0; i < macs.size(); ++i) {
        QString mac = macs[i];
        mac.remove(' ');
        if (!IsMacText(mac))
            return usage(QStringLiteral("--mac wants 12 hex digits, not \"%1\"").arg(macs[i]));
        const QString ip = NormalIpv4Text(ips[i]);
        if (ip.isEmpty())
            return usage(QStringLiteral("--ip wants an IPv4 address, not \"%1\"").arg(ips[i]));
        ips[i] = ip;
        if (ips.indexOf(ips[i]) != i)
            return usage(QStringLiteral("%1 is given twice").arg(ips[i]));
    }
    QFileInfo file(image);
    // The image starts with a 4-byte tag that is not transferred, so a file of 4 bytes or less has
    // nothing to send.
    if (!file.isFile() || file.size() <= 4)
        return usage(QStringLiteral("%1 is no image (a file of more than 4 bytes)").arg(image));
    QStringList local;
    GetLocalIpList(local);
    // The position in the list of local addresses is handed to each session as its binding, so the
    // address has to be one this computer has.
    const int bindingIndex = int(local.indexOf(localIp));
    if (bindingIndex < 0)
        return usage(QStringLiteral("%1 is not an address of this computer (%2)")
                         .arg(localIp, local.isEmpty() ? QStringLiteral("none") : local.join(", ")));
    const bool verbose = p.isSet("verbose");

    // Declared before the server, so that it is destroyed after it and the log stays valid for the
    // server's whole life.
    TMemoryLogPane pane;
    pane.SetKeepLines(false);
    pane.SetSink([verbose](const TMemoryLogPane::Line& line) {
        if (verbose)
            PrintLine(stderr, line.text);
    });
    TFwUpSvr server;
    server.CreatLogCtrl(&pane);

    // Declared after the server, so that an early return destroys the sessions first.
    std::vector<std::unique_ptr<TFwNetJob>> jobs;
    auto finished = [&jobs] {
        for (const auto& j : jobs)
            if (!j->Done)
                return false;
        return true;
    };
    server.OnTftpProgress = [&jobs](const TFwPeerInfo& peer, qint64 blocks, qint64 bytes, qint64 size) {
        for (const auto& j : jobs) {
            if (j->Ip != peer.PeerIp)
                continue;
            const qint64 ms = j->Clock.elapsed();
            // Limits the output to one line per 500 ms and module. The last report, where bytes
            // reaches size, is exempt, so the end of a transfer is shown.
            if (bytes < size && j->LastPrintMs >= 0 && ms - j->LastPrintMs < 500)
                return;
            j->LastPrintMs = ms;
            // Bytes per second: 30000 bytes in 1500 ms give 20000. At 0 ms the rate is given as 0
            // to avoid a division by zero.
            const qint64 rate = ms > 0 ? bytes * 1000 / ms : 0;
            PrintLine(stdout,
                      OwnResStr(TOwnRes::resCliFwNetProgress).arg(j->Ip).arg(blocks).arg(bytes).arg(size).arg(rate));
        }
    };

    for (int i = 0; i < macs.size(); ++i) {
        auto job = std::make_unique<TFwNetJob>();
        job->Mac = macs[i];
        job->Ip = ips[i];
        job->Session = std::make_unique<TFwUpSession>(&server);
        job->Session->StepSeconds = timeout;
        job->Session->SetNoChkMac(p.isSet("no-verify-mac"));
        // Seeds one entry per step, which also makes the index in OnStep valid.
        for (int step = 0; step < TFwUpSession::StepCount; ++step)
            job->Shown.append(job->Session->StepCaption(step)); // plain titles are not news
        // The plain pointer stays good after the move into jobs, since only the ownership moves
        // and the job itself stays where it is.
        TFwNetJob* j = job.get();
        j->Session->OnStep = [j](int step) {
            const QString caption = j->Session->StepCaption(step);
            // Count-downs change every second; show a step when its word changes.
            QString word = caption;
            // "30s," and "29s," are both removed, so a mere count-down compares equal; the printed
            // caption still has its seconds.
            word.remove(QRegularExpression(QStringLiteral("\\d+s,")));
            if (j->Shown[step] == word)
                return;
            j->Shown[step] = word;
            PrintLine(stdout,
                      QStringLiteral("%1: %2%3").arg(j->Ip, caption, j->Session->StepError(step) ? " [!]" : ""));
            // The validity test keeps a later change of the same step from restarting the clock.
            if (step == 2 && !j->Clock.isValid())
                j->Clock.start();
        };
        j->Session->OnFinished = [j](bool success, const QString& reason) {
            // The first outcome stands; a later call cannot overwrite it.
            if (j->Done)
                return;
            j->Done = true;
            j->Success = success;
            j->Reason = reason;
        };
        jobs.push_back(std::move(job));
    }

    for (const auto& j : jobs) {
        j->Clock.invalidate();
        if (!j->Session->Start(image, j->Mac, j->Ip, localIp, bindingIndex)) {
            // A server error means the ports could not be had and gives ExitConnection; a start
            // that fails without one is put down to the input. Either way the whole command ends,
            // including the jobs already started.
            if (!server.LastError().isEmpty()) {
                PrintLine(stderr, QStringLiteral("vekio-cli fw-net: %1").arg(server.LastError()));
                return ExitConnection;
            }
            return usage(QStringLiteral("%1: the upgrade did not start").arg(j->Ip));
        }
        PrintLine(stdout, OwnResStr(TOwnRes::resCliFwNetSent).arg(j->Ip, j->Ip, j->Mac, localIp));
    }

    // The sessions have no clock of their own here: their waiting steps advance by this tick, so
    // its interval has to stay at one second.
    QTimer tick;
    tick.setInterval(1000);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        for (const auto& j : jobs)
            j->Session->TimerGlbTick();
    });
    tick.start();
    QTimer check;
    check.setInterval(50);
    QObject::connect(&check, &QTimer::timeout, [&] {
        if (finished())
            QCoreApplication::quit();
    });
    check.start();
    // If each job has ended already, the event loop is not entered at all.
    if (!finished())
        QCoreApplication::exec();

    // One failed module is enough for ExitFailed, but the others are still reported as complete.
    int rc = ExitOk;
    for (const auto& j : jobs) {
        if (j->Success) {
            PrintLine(stdout, OwnResStr(TOwnRes::resCliFwNetComplete).arg(j->Ip));
        } else {
            PrintLine(stderr, OwnResStr(TOwnRes::resCliFwNetFailed).arg(j->Ip, j->Reason));
            rc = ExitFailed;
        }
    }
    // Leave the server before it goes (the sessions unregister in their destructors).
    for (auto& j : jobs)
        j->Session.reset();
    return rc;
}
