/*
 * Builds and removes pairs of network namespaces by running the ip program, and moves the calling
 * thread in and out of one with setns. The constructor works in steps: check, clear leftovers, add
 * both namespaces, then create, address and raise each veth pair. The first command that fails
 * ends the construction, and its message in FError makes Ok() false, which also bars EnterTool.
 * The destructor brings the thread home before it deletes the namespaces.
 */
#include "NetNs.h"

#include <QDir>
#include <QProcess>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

namespace {

const QString Prefix = QStringLiteral("vkt");
// Tells apart several objects made by one process, whose names share the same PID.
std::atomic<int> Counter{0};

// True only if ip ended by itself within ten seconds with exit code 0. Error text is merged into
// the output, so callers can quote it as the reason.
bool RunIp(const QStringList& args, QString* output = nullptr)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("ip"), args);
    const bool done = p.waitForFinished(10000);
    const QString out = QString::fromLocal8Bit(p.readAll());
    if (output)
        *output = out;
    return done && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

} // namespace

// Listing the namespaces also shows that ip can be run at all. The reason is written through `why`
// without a check, so it must not be null.
bool TNetNs::Possible(QString* why)
{
    if (::geteuid() != 0) {
        *why = QStringLiteral("not root");
        return false;
    }
    QString out;
    if (!RunIp({QStringLiteral("netns"), QStringLiteral("list")}, &out)) {
        *why = QStringLiteral("`ip netns` failed: ") + out.trimmed();
        return false;
    }
    return true;
}

TNetNs::TNetNs(int pairs) : FPairs(pairs)
{
    QString why;
    if (!Possible(&why)) {
        FError = why;
        return;
    }
    RemoveStale();
    const QString id = QStringLiteral("%1-%2-%3").arg(Prefix).arg(::getpid()).arg(Counter++);
    // Process 4711 gets vkt-4711-0-t and vkt-4711-0-m for its first object. RemoveStale relies on
    // this form of four parts with the PID second. Both names are set before anything is created,
    // so the destructor also cleans up after a construction that stopped halfway.
    FTool = id + QStringLiteral("-t");
    FModule = id + QStringLiteral("-m");
    if (!Ip({QStringLiteral("netns"), QStringLiteral("add"), FTool}) ||
        !Ip({QStringLiteral("netns"), QStringLiteral("add"), FModule}))
        return;
    for (const QString& ns : {FTool, FModule})
        if (!Ip({QStringLiteral("-n"), ns, QStringLiteral("link"), QStringLiteral("set"), QStringLiteral("lo"), QStringLiteral("up")}))
            return;
    for (int i = 0; i < FPairs; ++i) {
        // Made in the tool namespace, so the pair never exists in the host's one.
        if (!Ip({QStringLiteral("-n"), FTool, QStringLiteral("link"), QStringLiteral("add"), ToolIf(i), QStringLiteral("type"),
                 QStringLiteral("veth"), QStringLiteral("peer"), QStringLiteral("name"), ModuleIf(i), QStringLiteral("netns"), FModule}))
            return;
        if (!Ip({QStringLiteral("-n"), FTool, QStringLiteral("addr"), QStringLiteral("add"), ToolIp(i) + QStringLiteral("/24"),
                 QStringLiteral("dev"), ToolIf(i)}) ||
            !Ip({QStringLiteral("-n"), FModule, QStringLiteral("addr"), QStringLiteral("add"), ModuleIp(i) + QStringLiteral("/24"),
                 QStringLiteral("dev"), ModuleIf(i)}) ||
            !Ip({QStringLiteral("-n"), FTool, QStringLiteral("link"), QStringLiteral("set"), ToolIf(i), QStringLiteral("up")}) ||
            !Ip({QStringLiteral("-n"), FModule, QStringLiteral("link"), QStringLiteral("set"), ModuleIf(i), QStringLiteral("up")}))
            return;
    }
}

TNetNs::~TNetNs()
{
    // A namespace whose name is deleted lives on while a thread is still inside it, so the thread
    // leaves first.
    Leave();
    for (const QString& ns : {FTool, FModule})
        if (!ns.isEmpty())
            RunIp({QStringLiteral("netns"), QStringLiteral("del"), ns});
}

QString TNetNs::ToolIp(int pair) const
{
    // Each pair has a /24 of its own, so the destination address alone decides which veth carries
    // the traffic. The pair number fills one octet and must stay within 0 to 255.
    return QStringLiteral("198.18.%1.1").arg(pair);
}

QString TNetNs::ModuleIp(int pair, int host) const
{
    return QStringLiteral("198.18.%1.%2").arg(pair).arg(host);
}

QString TNetNs::ToolIf(int pair) const
{
    return QStringLiteral("vkt%1").arg(pair);
}

QString TNetNs::ModuleIf(int pair) const
{
    return QStringLiteral("vkm%1").arg(pair);
}

bool TNetNs::AddModuleAddress(int pair, int host)
{
    return Ip({QStringLiteral("-n"), FModule, QStringLiteral("addr"), QStringLiteral("add"), ModuleIp(pair, host) + QStringLiteral("/24"),
               QStringLiteral("dev"), ModuleIf(pair)});
}

bool TNetNs::EnterTool()
{
    if (!Ok())
        return false;
    // Opened only when no home is held, so that a second EnterTool without Leave does not record
    // the tool namespace as home. The path goes through thread-self because the network namespace
    // is a property of the thread, not of the process.
    if (FHomeFd < 0)
        FHomeFd = ::open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
    const QByteArray path = QStringLiteral("/run/netns/%1").arg(FTool).toLocal8Bit();
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    // setns moves just the calling thread, so Leave() has to run on the same thread. The
    // descriptor is not needed after the switch.
    const bool entered = FHomeFd >= 0 && fd >= 0 && ::setns(fd, CLONE_NEWNET) == 0;
    if (fd >= 0)
        ::close(fd);
    if (!entered)
        FError = QStringLiteral("cannot enter namespace %1").arg(FTool);
    return entered;
}

void TNetNs::Leave()
{
    // Does nothing if the thread never entered or has already left, so the destructor can call it
    // in any case.
    if (FHomeFd < 0)
        return;
    ::setns(FHomeFd, CLONE_NEWNET);
    ::close(FHomeFd);
    FHomeFd = -1;
}

QStringList TNetNs::ExecIn(const QString& ns)
{
    return {QStringLiteral("ip"), QStringLiteral("netns"), QStringLiteral("exec"), ns};
}

bool TNetNs::RunIn(const QString& ns, const QStringList& command, QString* output)
{
    return RunIp(QStringList{QStringLiteral("netns"), QStringLiteral("exec"), ns} + command, output);
}

bool TNetNs::Ip(const QStringList& args)
{
    QString out;
    if (RunIp(args, &out))
        return true;
    // Keeps the first message, which names the cause rather than a later failure. A failed
    // AddModuleAddress lands here too and turns Ok() false.
    if (FError.isEmpty())
        FError = QStringLiteral("ip %1: %2").arg(args.join(QLatin1Char(' ')), out.trimmed());
    return false;
}

void TNetNs::RemoveStale()
{
    // "vkt-PID-N-t": left behind when test process PID died before its cleanup.
    const QStringList names = QDir(QStringLiteral("/run/netns")).entryList(QDir::Files | QDir::System);
    for (const QString& name : names) {
        const QStringList parts = name.split(QLatin1Char('-'));
        if (parts.size() != 4 || parts[0] != Prefix)
            continue;
        bool ok = false;
        const pid_t pid = parts[1].toInt(&ok);
        // Signal 0 sends nothing and only asks whether the process exists. ESRCH alone means it is
        // gone; on any other answer the namespace stays, as it does for tests running in parallel.
        if (ok && pid > 0 && ::kill(pid, 0) != 0 && errno == ESRCH)
            RunIp({QStringLiteral("netns"), QStringLiteral("del"), name});
    }
}
