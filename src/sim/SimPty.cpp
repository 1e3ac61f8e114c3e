/*
 * Creates a pseudo-terminal pair on Linux and probes pairs that other programs may hold. Open
 * takes a master, unlocks its slave, opens that as well and makes it raw; a failed step closes
 * what was opened and leaves the object empty. The two free functions work from a path alone, one
 * through stat, the other through /proc.
 */
#include "SimPty.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

static QString Errno(const char* what)
{
    return QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromLocal8Bit(std::strerror(errno)));
}

bool TSimPty::Open(QString* error)
{
    Close();
    // Non-blocking, so that a reader can drain the master in a loop and stop at EAGAIN.
    FMaster = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (FMaster < 0) {
        if (error)
            *error = Errno("posix_openpt");
        return false;
    }
    char name[128] = {};
    if (grantpt(FMaster) != 0 || unlockpt(FMaster) != 0 || ptsname_r(FMaster, name, sizeof name) != 0) {
        if (error)
            *error = Errno("pseudo-terminal setup");
        // The message is built before Close, whose system calls may change errno.
        Close();
        return false;
    }
    FSlavePath = QString::fromLocal8Bit(name);
    FSlave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (FSlave < 0) {
        if (error)
            *error = Errno("open slave");
        Close();
        return false;
    }
    // Raw bytes both ways: no echo, no line editing, no CR/LF translation.
    termios tio{};
    if (tcgetattr(FSlave, &tio) == 0) {
        cfmakeraw(&tio);
        // The speed is nominal: a pseudo-terminal does not pace its bytes by it.
        cfsetispeed(&tio, B9600);
        cfsetospeed(&tio, B9600);
        tcsetattr(FSlave, TCSANOW, &tio);
    }
    return true;
}

void TSimPty::Close()
{
    if (FSlave >= 0)
        ::close(FSlave);
    if (FMaster >= 0)
        ::close(FMaster);
    FSlave = FMaster = -1;
    FSlavePath.clear();
}

bool SimPtyInUse(const QString& path)
{
    if (!path.startsWith(QLatin1String("/dev/pts/")))
        return false;
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISCHR(st.st_mode);
}

qint64 SimPtyHolder(const QString& path)
{
    const qint64 self = ::getpid();
    const QStringList pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& pid : pids) {
        bool ok = false;
        const qint64 id = pid.toLongLong(&ok);
        if (!ok || id == self)
            continue;
        // Only our own processes can be looked into; the others are skipped.
        const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
        // Descriptors of devices are listed only with QDir::System. The match is on a slave
        // descriptor, since a master's link names the ptmx device instead.
        for (const QString& fd : fds.entryList(QDir::System | QDir::NoDotAndDotDot))
            if (QFileInfo(fds.filePath(fd)).symLinkTarget() == path)
                return id;
    }
    return 0;
}
