#include "SimPtyTransport.h"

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

TSimPtyTransport::TSimPtyTransport(const TSimLine& line, const TSimSessionConfig& config, const QString& linkPath,
                                   TRichEditCtrl* log, QObject* parent)
    : QObject(parent), FLine(line), FConfig(config), FLinkPath(linkPath), FLog(log)
{
}

TSimPtyTransport::~TSimPtyTransport()
{
    Stop();
}

bool TSimPtyTransport::Start(QString* error)
{
    if (!FPty.Open(error))
        return false;
    if (!FLinkPath.isEmpty() && !MakeLink(error)) {
        FPty.Close();
        return false;
    }
    FSession = std::make_unique<TSimRtuSession>(*this, FLine, FConfig, FLog);
    FReadNotifier = std::make_unique<QSocketNotifier>(FPty.MasterFd(), QSocketNotifier::Read);
    connect(FReadNotifier.get(), &QSocketNotifier::activated, this, &TSimPtyTransport::OnReadable);
    FWriteNotifier = std::make_unique<QSocketNotifier>(FPty.MasterFd(), QSocketNotifier::Write);
    FWriteNotifier->setEnabled(false);
    connect(FWriteNotifier.get(), &QSocketNotifier::activated, this, &TSimPtyTransport::OnWritable);
    return true;
}

void TSimPtyTransport::Stop()
{
    FReadNotifier.reset();
    FWriteNotifier.reset();
    FSink = nullptr;
    FSession.reset();
    RemoveLink();
    FPty.Close();
}

QString TSimPtyTransport::Describe() const
{
    QString text = QStringLiteral("serial %1").arg(FPty.SlavePath());
    if (FLinkMade)
        text += QStringLiteral(" (link %1)").arg(FLinkPath);
    return text;
}

bool TSimPtyTransport::MakeLink(QString* error)
{
    const QFileInfo info(FLinkPath);
    // A symlink left by an earlier run is replaced; anything else stays untouched.
    if (info.exists() || info.isSymLink()) {
        if (!info.isSymLink()) {
            if (error)
                *error = QStringLiteral("%1 exists and is not a symbolic link; not replacing it").arg(FLinkPath);
            return false;
        }
        // A pseudo-terminal exists only while its master is open: the link then
        // belongs to a running program (another simulator, most likely).
        const QString target = info.symLinkTarget();
        if (target != FPty.SlavePath() && SimPtyInUse(target)) {
            FLinkBusy = true;
            if (error) {
                const qint64 holder = SimPtyHolder(target);
                *error =
                    QStringLiteral("%1 points to %2, a pseudo-terminal in use%3; not replacing it")
                        .arg(FLinkPath, target, holder > 0 ? QStringLiteral(" (process %1)").arg(holder) : QString());
            }
            return false;
        }
    }
    const QByteArray target = QFile::encodeName(FPty.SlavePath());
    const QByteArray link = QFile::encodeName(FLinkPath);
    const QByteArray temp = link + ".tmp-" + QByteArray::number(qint64(::getpid()));
    ::unlink(temp.constData());
    if (::symlink(target.constData(), temp.constData()) != 0 || ::rename(temp.constData(), link.constData()) != 0) {
        if (error)
            *error = QStringLiteral("cannot create link %1: %2")
                         .arg(FLinkPath, QString::fromLocal8Bit(std::strerror(errno)));
        ::unlink(temp.constData());
        return false;
    }
    FLinkMade = true;
    return true;
}

void TSimPtyTransport::RemoveLink()
{
    if (!FLinkMade)
        return;
    FLinkMade = false;
    // Only our own link goes: another instance may have taken the name since.
    if (QFileInfo(FLinkPath).symLinkTarget() == QFileInfo(FPty.SlavePath()).absoluteFilePath())
        ::unlink(QFile::encodeName(FLinkPath).constData());
}

void TSimPtyTransport::OnReadable()
{
    char buf[1024];
    for (;;) {
        const ssize_t n = ::read(FPty.MasterFd(), buf, sizeof buf);
        if (n > 0) {
            if (ISimByteSink* sink = FSink ? FSink : FSession.get())
                sink->Receive(QByteArray(buf, int(n)));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break; // all read
        // The pseudo-terminal failed; stop watching it rather than spin on it.
        if (FLog)
            FLog->AddWarn(QStringLiteral("serial line closed: %1").arg(QString::fromLocal8Bit(std::strerror(errno))),
                          LinkName());
        FReadNotifier->setEnabled(false);
        break;
    }
}

void TSimPtyTransport::WriteBytes(const QByteArray& bytes)
{
    if (!FPty.IsOpen())
        return;
    if (FUnwritten.size() + bytes.size() > MaxUnwritten) {
        if (FLog)
            FLog->AddWarn(QStringLiteral("the serial port is not read; reply discarded"), LinkName());
        return;
    }
    FUnwritten.append(bytes);
    OnWritable();
}

void TSimPtyTransport::OnWritable()
{
    while (!FUnwritten.isEmpty()) {
        const ssize_t n = ::write(FPty.MasterFd(), FUnwritten.constData(), size_t(FUnwritten.size()));
        if (n > 0) {
            FUnwritten.remove(0, n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            FUnwritten.clear(); // the line is gone; nothing will take these bytes
        break;
    }
    if (FWriteNotifier)
        FWriteNotifier->setEnabled(!FUnwritten.isEmpty());
}
