/*
 * Carries bytes between the programs on one or more pseudo-terminals and the protocol handler of
 * the simulated line. Bytes read from an endpoint go first to the other endpoints through Forward,
 * then to the sink set by SetSink or, without one, to the RTU session; replies come back through
 * WriteBytes to every endpoint. Both directions end in Put, which queues per endpoint, and
 * OnWritable, which empties that queue as the descriptor accepts it. With a baud rate, forwarded
 * bytes wait in FCrossing until their line time has passed.
 */
#include "SimPtyTransport.h"

#include "SimLineTiming.h"
#include "log/RichEditCtrl.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace {
// A tool that stops reading must not make us hoard replies without end.
constexpr qsizetype MaxUnwritten = 64 * 1024;
} // namespace

// The endpoint count is clamped rather than refused: 0 becomes 1 and 20 becomes 16.
TSimPtyTransport::TSimPtyTransport(const TSimLine& line, const TSimSessionConfig& config, const QString& linkPath,
                                   TRichEditCtrl* log, int endpoints, QObject* parent)
    : QObject(parent), FLine(line), FConfig(config), FLinkPath(linkPath),
      FEndpointCount(qBound(1, endpoints, MaxEndpoints)), FLog(log)
{
    connect(&FCrossTimer, &TSimWakeTimer::Timeout, this, &TSimPtyTransport::DeliverDue);
}

TSimPtyTransport::~TSimPtyTransport()
{
    Stop();
}

// Works in two passes: all terminals and links must exist before the session and the notifiers are
// made, so a failure never leaves a half-working bus.
bool TSimPtyTransport::Start(QString* error)
{
    Stop();
    for (int i = 0; i < FEndpointCount; ++i) {
        auto e = std::make_unique<Endpoint>();
        // With the link path "bus" and three endpoints the links are bus-1, bus-2 and bus-3; a
        // single endpoint gets plain "bus".
        if (!FLinkPath.isEmpty())
            e->linkPath = FEndpointCount == 1 ? FLinkPath : QStringLiteral("%1-%2").arg(FLinkPath).arg(i + 1);
        // The failing endpoint is not in FEndpoints yet, so it is closed here, while Stop undoes
        // the earlier ones together with their links.
        if (!e->pty.Open(error) || (!e->linkPath.isEmpty() && !MakeLink(*e, error))) {
            e->pty.Close();
            Stop();
            return false;
        }
        FEndpoints.push_back(std::move(e));
    }
    FSession = std::make_unique<TSimRtuSession>(*this, FLine, FConfig, FLog);
    for (int i = 0; i < FEndpointCount; ++i) {
        Endpoint& e = *FEndpoints[size_t(i)];
        e.readNotifier = std::make_unique<QSocketNotifier>(e.pty.MasterFd(), QSocketNotifier::Read);
        connect(e.readNotifier.get(), &QSocketNotifier::activated, this, [this, i] { OnReadable(i); });
        e.writeNotifier = std::make_unique<QSocketNotifier>(e.pty.MasterFd(), QSocketNotifier::Write);
        // The master is writable nearly all the time, so an enabled notifier would fire without
        // pause. OnWritable enables it only while bytes are left over.
        e.writeNotifier->setEnabled(false);
        connect(e.writeNotifier.get(), &QSocketNotifier::activated, this, [this, i] { OnWritable(i); });
    }
    return true;
}

// The order matters: notifiers go before the descriptors they watch are closed, and RemoveLink
// runs before Close, which clears the slave path it compares with. The sink is dropped too, and
// Start begins with Stop, so SetSink has to be called after Start.
void TSimPtyTransport::Stop()
{
    FCrossTimer.Stop();
    FCrossing.clear();
    FSink = nullptr;
    FSession.reset();
    for (const auto& e : FEndpoints) {
        e->readNotifier.reset();
        e->writeNotifier.reset();
        RemoveLink(*e);
        e->pty.Close();
    }
    FEndpoints.clear();
}

QString TSimPtyTransport::SlavePath() const
{
    return FEndpoints.empty() ? QString() : FEndpoints.front()->pty.SlavePath();
}

QString TSimPtyTransport::EndpointPath(int index) const
{
    return index >= 0 && index < EndpointCount() ? FEndpoints[size_t(index)]->pty.SlavePath() : QString();
}

QString TSimPtyTransport::EndpointLink(int index) const
{
    return index >= 0 && index < EndpointCount() && FEndpoints[size_t(index)]->linkMade
               ? FEndpoints[size_t(index)]->linkPath
               : QString();
}

QString TSimPtyTransport::LinkName() const
{
    if (EndpointCount() <= 1)
        return SlavePath();
    return QStringLiteral("bus %1").arg(FLinkPath.isEmpty() ? SlavePath() : FLinkPath);
}

QString TSimPtyTransport::EndpointName(int index) const
{
    return EndpointCount() <= 1 ? SlavePath() : QStringLiteral("bus endpoint %1").arg(index + 1);
}

QStringList TSimPtyTransport::DescribeEndpoints() const
{
    QStringList lines;
    for (int i = 0; i < EndpointCount(); ++i) {
        QString text = QStringLiteral("serial %1").arg(EndpointPath(i));
        if (!EndpointLink(i).isEmpty())
            text += QStringLiteral(" (link %1)").arg(EndpointLink(i));
        if (EndpointCount() > 1)
            text += QStringLiteral(", bus endpoint %1 of %2").arg(i + 1).arg(EndpointCount());
        lines.append(text);
    }
    return lines;
}

QString TSimPtyTransport::Describe() const
{
    return DescribeEndpoints().join(QLatin1Char('\n'));
}

bool TSimPtyTransport::MakeLink(Endpoint& e, QString* error)
{
    // exists() follows the link, so a link whose target is gone is noticed only by isSymLink().
    const QFileInfo info(e.linkPath);
    // A symlink left by an earlier run is replaced; anything else stays untouched.
    if (info.exists() || info.isSymLink()) {
        if (!info.isSymLink()) {
            if (error)
                *error = QStringLiteral("%1 exists and is not a symbolic link; not replacing it").arg(e.linkPath);
            return false;
        }
        // A pseudo-terminal exists only while its master is open: the link then
        // belongs to a running program (another simulator, most likely).
        const QString target = info.symLinkTarget();
        // Terminal numbers are reused, so an old link may already name the slave just opened. That
        // one is in use only by us and must not count as busy.
        if (target != e.pty.SlavePath() && SimPtyInUse(target)) {
            FLinkBusy = true;
            if (error) {
                const qint64 holder = SimPtyHolder(target);
                *error =
                    QStringLiteral("%1 points to %2, a pseudo-terminal in use%3; not replacing it")
                        .arg(e.linkPath, target, holder > 0 ? QStringLiteral(" (process %1)").arg(holder) : QString());
            }
            return false;
        }
    }
    const QByteArray target = QFile::encodeName(e.pty.SlavePath());
    const QByteArray link = QFile::encodeName(e.linkPath);
    // The link is made under a temporary name, such as bus.tmp-4242 for process 4242, and renamed
    // over the old one. The rename replaces it in one step, so the name is never absent in
    // between.
    const QByteArray temp = link + ".tmp-" + QByteArray::number(qint64(::getpid()));
    ::unlink(temp.constData());
    if (::symlink(target.constData(), temp.constData()) != 0 || ::rename(temp.constData(), link.constData()) != 0) {
        if (error)
            *error = QStringLiteral("cannot create link %1: %2")
                         .arg(e.linkPath, QString::fromLocal8Bit(std::strerror(errno)));
        ::unlink(temp.constData());
        return false;
    }
    e.linkMade = true;
    return true;
}

void TSimPtyTransport::RemoveLink(Endpoint& e)
{
    // Without this check, a Start that refused to replace a link could lead to touching a name
    // this endpoint never took.
    if (!e.linkMade)
        return;
    e.linkMade = false;
    // Only our own link goes: another instance may have taken the name since.
    if (QFileInfo(e.linkPath).symLinkTarget() == QFileInfo(e.pty.SlavePath()).absoluteFilePath())
        ::unlink(QFile::encodeName(e.linkPath).constData());
}

void TSimPtyTransport::OnReadable(int index)
{
    Endpoint& e = *FEndpoints[size_t(index)];
    char buf[1024];
    for (;;) {
        const ssize_t n = ::read(e.pty.MasterFd(), buf, sizeof buf);
        if (n > 0) {
            const QByteArray bytes(buf, int(n));
            // Forward comes before Receive, because the handler may answer at once and the other
            // endpoints have to see the request before the reply.
            Forward(index, bytes);
            // Chosen anew for each chunk, so a change made through SetSink during Receive applies
            // from the next read on.
            if (ISimByteSink* sink = FSink ? FSink : FSession.get())
                sink->Receive(bytes);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break; // all read
        // The pseudo-terminal failed; stop watching it rather than spin on it.
        if (FLog)
            FLog->AddWarn(QStringLiteral("serial line closed: %1").arg(QString::fromLocal8Bit(std::strerror(errno))),
                          EndpointName(index));
        // Only reading ends here; the endpoint stays in the list and keeps its index.
        e.readNotifier->setEnabled(false);
        break;
    }
}

void TSimPtyTransport::Forward(int from, const QByteArray& bytes)
{
    if (EndpointCount() <= 1)
        return;
    const qint64 now = TSimWakeTimer::NowUs();
    if (FConfig.baud <= 0) {
        for (int i = 0; i < EndpointCount(); ++i)
            if (i != from)
                Put(i, bytes);
        return;
    }
    // The bytes reach the others once they have crossed the line, after whatever
    // was on it before them.
    FBusFreeUs = qMax(FBusFreeUs, now) + SimLineTiming::CharsUs(FConfig.baud, int(bytes.size()));
    // Each due time builds on the previous one, which keeps the queue in time order. If the bus is
    // free at 5000 us, it is now 3000 and the chunk takes 2000, it is due at 7000; a chunk read
    // right after it counts from 7000.
    FCrossing.append({FBusFreeUs, from, bytes});
    DeliverDue();
}

void TSimPtyTransport::DeliverDue()
{
    const qint64 now = TSimWakeTimer::NowUs();
    while (!FCrossing.isEmpty() && FCrossing.first().atUs <= now) {
        const Crossing c = FCrossing.takeFirst();
        for (int i = 0; i < EndpointCount(); ++i)
            if (i != c.from)
                Put(i, c.bytes);
    }
    // One timer serves the whole queue and is set for the oldest chunk still waiting.
    if (FCrossing.isEmpty())
        FCrossTimer.Stop();
    else
        FCrossTimer.StartAt(FCrossing.first().atUs);
}

void TSimPtyTransport::WriteBytes(const QByteArray& bytes)
{
    if (FEndpoints.empty())
        return;
    // A reply never overtakes the request bytes still crossing the bus: they leave first.
    for (const Crossing& c : std::as_const(FCrossing))
        for (int i = 0; i < EndpointCount(); ++i)
            if (i != c.from)
                Put(i, c.bytes);
    // These bytes have just been delivered ahead of time; left in the queue, they would arrive a
    // second time.
    FCrossing.clear();
    FCrossTimer.Stop();
    // Never moves back: if the flushed bytes were due later than now, the next forwarded chunk is
    // still timed after them.
    FBusFreeUs = qMax(FBusFreeUs, TSimWakeTimer::NowUs());
    for (int i = 0; i < EndpointCount(); ++i)
        Put(i, bytes);
}

void TSimPtyTransport::Put(int index, const QByteArray& bytes)
{
    Endpoint& e = *FEndpoints[size_t(index)];
    if (!e.pty.IsOpen())
        return;
    // A chunk is queued whole or dropped whole, so no reply is cut by the limit of 65536 bytes.
    // With 65000 waiting, 500 more fit and 600 are discarded.
    if (e.unwritten.size() + bytes.size() > MaxUnwritten) {
        // A bus endpoint nobody reads would warn at every reply: once until it drains.
        if (FLog && (EndpointCount() == 1 || !e.warnedFull))
            FLog->AddWarn(QStringLiteral("the serial port is not read; reply discarded"), EndpointName(index));
        e.warnedFull = true;
        return;
    }
    e.unwritten.append(bytes);
    // Tries to write at once; the notifier is needed only for what the terminal does not take now.
    OnWritable(index);
}

void TSimPtyTransport::OnWritable(int index)
{
    Endpoint& e = *FEndpoints[size_t(index)];
    while (!e.unwritten.isEmpty()) {
        const ssize_t n = ::write(e.pty.MasterFd(), e.unwritten.constData(), size_t(e.unwritten.size()));
        if (n > 0) {
            // A write may take only part of the queue; the rest stays in front, in order.
            e.unwritten.remove(0, n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            e.unwritten.clear(); // the line is gone; nothing will take these bytes
        break;
    }
    if (e.unwritten.isEmpty())
        e.warnedFull = false;
    // Start creates the session before the notifiers, hence the check for null.
    if (e.writeNotifier)
        e.writeNotifier->setEnabled(!e.unwritten.isEmpty());
}
